// The driver's record of how the run goes, and the lines it writes on standard error about it:
// the pressure solver's warnings, why the run ended, where an interrupted run stopped.
#pragma once

#include <string>

#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// After each pressure solve of an attempt; the accepted attempt's solve is the last one.
void note_pressure_solve(Domain& s, bool converged, real dmax);
// After a step has been accepted: counts its solve. True once, at the step where the solver
// has failed often enough to warn while the run goes on.
bool count_step_solve(Domain& s);

// Texts without the "quelm: " lead; empty when there is nothing to say.
std::string solver_warning_during_run(const Domain& s);
std::string solver_warning_at_end(const Domain& s);
// The transport systems the iterative solve could not finish, solved by the band instead.
std::string transport_fallback_warning(const Domain& s);
// Rate injector w when clogging stopped it in the step just accepted.
std::string clogged_injector_warning(const Domain& s, int w);
std::string end_reason(const Domain& s);    // the run ended before TIMEMAX
std::string interruption(const Domain& s);  // the run was interrupted after a completed step

// A time or a limit as a person reads it: two decimals at most, trailing zeros dropped.
std::string plain_number(double v);

}  // namespace quelm::inline QUELM_PRECISION_NS
