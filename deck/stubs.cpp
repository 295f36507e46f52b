// Not yet built: each routine is filled in by its reader file.
#include "deck/deck.h"
namespace quelm {
void read_grid_geometry(Domain&, RunFiles&) {}
void read_snapshot_options(Domain&, RunFiles&) {}
void read_rock_properties(Domain&, RunFiles&) {}
void compute_transmissibility(Domain&) {}
void read_transmissibility_modifications(Domain&, RunFiles&) {}
void zero_vertical_transmissibility(Domain&, RunFiles&) {}
void read_tables(Domain&, RunFiles&) {}
void read_microbial_parameters(Domain&, RunFiles&) {}
void read_initial_conditions(Domain&, RunFiles&) {}
void read_run_control(Domain&, RunFiles&) {}
}  // namespace quelm
