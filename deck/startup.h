// Reading the deck at start-up and at each data period: the output file names, the initial data
// in the readers' fixed order, and the records of a data period. Shared by the run and the deck
// check.
#pragma once

#include <array>
#include <string>

#include "state/run_files.h"
#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// The two file-name records (deck records 1 and 2), each checked right after it is read.
void read_output_names(Domain& s, RunFiles& files);
// Start-up steps 4 to 6: the readers in their fixed order, then TITLE and DTSUM.
void read_initial_data(Domain& s, RunFiles& files);
// The two records of a data period and, when asked for, a new well definition.
void read_data_period(Domain& s, RunFiles& files);

}  // namespace quelm::inline QUELM_PRECISION_NS
