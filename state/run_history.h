// The run's history: the nutrient and microbe books of the accepted steps and the values of one
// history record, gathered by the time loop and written by the history writer. Sized once; the
// per-well part for the well capacity, so that no step allocates.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "state/capacities.h"
#include "state/real.h"

namespace quelm::inline QUELM_PRECISION_NS {

// Grams of material in one cubic foot of water at a concentration of 1 mg/ml.
inline constexpr double kGramsPerMgMlFt3 = 28.316846592;

// The items of one component's book, grams. The transport equation of a step changes the
// material in solution by exactly injected - produced - consumed + grown - decayed - deposited
// + released + end terms; the cut of negative concentrations to zero and the change of the
// water-filled pore volume that holds the concentrations change it further.
struct ComponentBook {
  double injected = 0;   // brought by the injectors' water
  double produced = 0;   // taken by the producers' water, at the start-of-step concentration
  double consumed = 0;   // nutrient consumed by suspended and retained microbes
  double grown = 0;      // microbes grown: suspended (transport) and retained (clogging update)
  double decayed = 0;    // microbes decayed, suspended and retained
  double deposited = 0;  // suspended microbes the transport deposits on the rock
  double released = 0;   // retained microbes the transport releases into the water
  double end_terms = 0;  // net of the transport terms over the grid
  double volume = 0;     // change of the water-filled pore volume holding the concentrations
  double cut = 0;        // negative concentrations of the solve cut to zero
  double retention = 0;  // retained change the clogging update books beyond deposited-released
  double solution_start = 0, solution_end = 0;  // in solution at the start and end of the step
  double solution_middle = 0;  // in solution after the transport, before the clogging update
  double retained_start = 0, retained_end = 0;  // retained (microbes) at the start and end

  // What the listed items leave unexplained: the round-off of the sums.
  double error() const {
    return (solution_end + retained_end) - (solution_start + retained_start) -
           (injected - produced - consumed + grown - decayed + end_terms + volume + cut +
            retention);
  }
};

// The books of the microbial steps of the run: the last step's items and their sums.
struct TransportBooks {
  bool kept = true;   // false: the run keeps no books (its history is off)
  bool open = false;  // a microbial step has been booked
  std::array<ComponentBook, kComponents> step;    // the last microbial step
  std::array<ComponentBook, kComponents> run;     // summed over the run; start: the first step's
  std::array<double, kComponents> first_basis{};  // in solution and retained at the first step
  // Per well and component, grams of the last step: injected (positive) or produced.
  std::vector<std::array<double, kComponents>> well_mass;
  std::vector<double> well_water;  // ft3 of water the well's completions moved in the step
  std::vector<double> bulk;        // ft3, each block's bulk volume (set at the first step)

  // The books back to the start of a run (kept stays as the command line set it; the arrays
  // are sized with the state).
  void reset_totals() {
    open = false;
    step = {};
    run = {};
    first_basis = {};
  }
};

// How a history value is written: as an integer, in the run's real's shortest text, or in the
// double's.
enum class HistoryValue : std::uint8_t { kDouble, kReal, kInteger };

// What the history writes and when.
struct RunHistory {
  int every = 1;  // a record every `every` accepted steps; 0: no history file
  // The record: each column's value and how it is written; the text of one line.
  std::vector<double> values;
  std::vector<HistoryValue> kind;
  std::string line;
  // Each column's text in the last record and the value it was made from: a value that has
  // not changed is not formatted again.
  std::vector<double> text_value;
  std::vector<std::array<char, 32>> text;
  std::vector<std::uint8_t> text_size;          // 0: no text yet
  int columns = 0;                              // columns of the current header
  int gathered_step = 0;                        // step of the values gathered last (0: none)
  int written_step = 0;                         // step of the record written last
  int header_wells = -1;                        // wells of the last header (-1: none written yet)
  std::vector<std::array<char, 5>> header_ids;  // their names
  std::vector<int> header_types;                // their type codes
  // Run totals the records carry, per well: oil, water, gas (STB, STB, MSCF), nutrient and
  // microbe (grams); and the microbial gas generated (SCF) with the rate of the current step.
  std::vector<std::array<double, 5>> well_totals;
  std::vector<std::array<char, 5>> total_ids;  // the well whose totals each slot holds
  double microbial_gas = 0;
  double microbial_gas_rate = 0;  // SCF/D the clogging update set for the step now starting

  static constexpr std::size_t kFixedColumns = 64, kPerWellColumns = 16;
  // Characters of a record of the run and a few wells; more wells grow it once.
  static constexpr std::size_t kLineCapacity = 16384;

  // The record's bookkeeping back to the start of a run (its arrays are sized with the state).
  void reset_record() {
    microbial_gas = microbial_gas_rate = 0;
    gathered_step = written_step = 0;
    header_wells = -1;
  }
};

}  // namespace quelm::inline QUELM_PRECISION_NS
