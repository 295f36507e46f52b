// Program entry of one precision (driver/main.cpp chooses the precision).
#pragma once

#include <array>

#include "state/real.h"

namespace quelm::inline QUELM_PRECISION_NS {

// Runs the simulation on BE3.DAT in the working directory, or in the folder named on the
// command line; returns the exit status. Once catch_stop_signals has been called, a stop
// signal ends the run after its step with exit status 128 + the signal number.
int run_quelm(int argc, char** argv);

// Test hook for the fuzz build and the tests: ends every later run at its final report once `cap`
// steps have been taken (0, the default, means no cap). Fuzzed decks cannot have their NSTEPMAX
// edited.
void set_step_cap_for_testing(int cap);

// Test hook: the whole-run balance errors (percent of initial in place plus injection; oil,
// water, gas) of the last run of this precision that completed in this process.
std::array<double, 3> last_whole_run_errors_for_testing();

}  // namespace quelm::inline QUELM_PRECISION_NS
