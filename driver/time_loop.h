// The time-step loop of the IMPES scheme with the microbial transport of each accepted step.
#pragma once

#include "driver/progress.h"
#include "state/run_files.h"
#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// Takes steps from the state the start-up left until the run ends; returns the step number of
// the final report and leaves in s.run_ending.reason why the run ended.
int run_time_loop(Domain& s, RunFiles& files, Progress& progress);

}  // namespace quelm::inline QUELM_PRECISION_NS
