// Readers of the input deck's initial-data sections, each with its echo on the printed report.
// Each advances the deck line counters of the state by the physical lines its records consumed.
#pragma once

#include "state/run_files.h"
#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// Run title, grid size, option switches, snapshot options, block sizes and their
// modifications, elevations; writes the summary-table heading after the title.
void read_grid_geometry(Domain& s, RunFiles& files);
void read_snapshot_options(Domain& s, RunFiles& files);

// Porosity and permeabilities by input code, their node modifications, PHIO and PVTOT.
void read_rock_properties(Domain& s, RunFiles& files);

// Face transmissibilities TX, TY, TZ from block sizes, permeabilities and KFAC. Pure
// computation: called once at start-up and again at every attempt while TREFRESH > 1.
void compute_transmissibility(Domain& s);
// The first call's deck part: vertical-transmissibility zeroing (when KZERO = 1) and the
// transmissibility modifications with their echo and print switch.
void read_transmissibility_modifications(Domain& s, RunFiles& files);
void zero_vertical_transmissibility(Domain& s, RunFiles& files);

// Rock-fluid table, bubble-point record, oil, water and gas tables, densities, slope listing.
void read_tables(Domain& s, RunFiles& files);

// Microbial constants (only when KMIC = 1 at start-up); zeroes the concentrations.
void read_microbial_parameters(Domain& s, RunFiles& files);

// Initial pressures, saturations and bubble points; counts the initial-conditions lines.
void read_initial_conditions(Domain& s, RunFiles& files);

// Listing intervals, step and stopping limits, solver settings.
void read_run_control(Domain& s, RunFiles& files);

// Reads a new well definition (title card, count, wells), computes PID, fills BLKWELL, echoes
// the rate-node table and the BLOCK lines, and sets NVW.
void read_vertical_wells(Domain& s, RunFiles& files);

}  // namespace quelm::inline QUELM_PRECISION_NS
