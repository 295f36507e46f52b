// The history of the run: its values gathered after every accepted step and written to
// HISTORY.CSV every `every` steps, the last accepted step always included.
#pragma once

#include "state/run_files.h"
#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// Opens HISTORY.CSV (nothing when the history is off); the header comes with the first record,
// once the first data period has defined the wells.
void open_history(Domain& s, RunFiles& files);
// After an accepted step: gathers its values; writes the record when the step is due.
void record_history(Domain& s, RunFiles& files);
// At the end of the run: the last accepted step's record when it has not been written.
void finish_history(Domain& s, RunFiles& files);

// Gathers the values of the accepted step into the state's RunHistory (no file touched).
void gather_history(Domain& s);

}  // namespace quelm::inline QUELM_PRECISION_NS
