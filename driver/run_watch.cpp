// The pressure solver's record and the end-of-run lines about it and about the end itself.
#include "driver/run_watch.h"

#include <cmath>
#include <cstdio>

#include "state/run_files.h"
#include "state/well_types.h"

namespace quelm::inline QUELM_PRECISION_NS {

namespace {

// Keeps count of how the pressure solver fares and words the messages about the run.
// note_pressure_solve runs after each attempt's solve, and count_step_solve once per accepted
// step, turning the last noted result into counts and a bit history in s.solver_record. The
// warning functions read that record and other parts of the state without changing them, and
// several return an empty string for "nothing to say", which tell then skips.
constexpr std::uint32_t kLastTenSteps = (1u << 10) - 1;
constexpr int kStepsBeforeEarlyWarning = 10;

// More than 1 % of the steps, or any of the last ten.
bool solver_failing(const PressureSolverRecord& w) {
  // Multiplying avoids the rounding of an integer division: 3 failures in 200 steps count as
  // failing (300 > 200), 2 do not. The mask keeps the low ten bits, one for each recent step, so a
  // single late failure is enough.
  return w.unconverged_steps * 100 > w.solved_steps || (w.recent_unconverged & kLastTenSteps);
}

}  // namespace

std::string plain_number(double v) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f", v);
  std::string t = text;
  // Without a point, as in "inf", nothing is stripped. The point also stops the loop, so "100.00"
  // becomes "100" and not "1".
  if (t.find('.') != std::string::npos) {
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
  }
  // A tiny negative such as -0.001 prints as "-0.00" and is stripped to "-0"; it is shown as 0.
  return t == "-0" ? "0" : t;
}

void note_pressure_solve(Domain& s, bool converged, real dmax) {
  PressureSolverRecord& w = s.solver_record;
  // Overwritten by each attempt, so only the accepted attempt's result is counted. largest_dmax,
  // in contrast, also keeps the failures of rejected attempts.
  w.last_solve_converged = converged;
  if (!converged && dmax > w.largest_dmax) w.largest_dmax = dmax;
}

bool count_step_solve(Domain& s) {
  PressureSolverRecord& w = s.solver_record;
  ++w.solved_steps;
  // Bit 0 is the current step and older steps move up, so a failure leaves the ten-step mask after
  // ten more steps.
  w.recent_unconverged <<= 1;
  if (!w.last_solve_converged) {
    ++w.unconverged_steps;
    w.recent_unconverged |= 1u;
  }
  // Needs at least ten failures and more than 1 % of the steps: 10 of 999 warns, 10 of 1000 does
  // not yet. The flag set below keeps it to one warning.
  if (w.solver_warned || w.unconverged_steps < kStepsBeforeEarlyWarning ||
      w.unconverged_steps * 100 <= w.solved_steps)
    return false;
  w.solver_warned = true;
  return true;
}

std::string solver_warning_during_run(const Domain& s) {
  // accept_step asks for this text before it moves the clock, so the day is the one at which the
  // step began.
  const PressureSolverRecord& w = s.solver_record;
  return "step " + std::to_string(s.N) + ", day " + plain_number(s.TIME) +
         ": the pressure solver has not converged on " + std::to_string(w.unconverged_steps) +
         " of " + std::to_string(w.solved_steps) +
         " steps so far (a warning with the count follows at the end)";
}

std::string solver_warning_at_end(const Domain& s) {
  const PressureSolverRecord& w = s.solver_record;
  if (w.solved_steps == 0 || !solver_failing(w)) return "";
  char dmax[32], tol[32], omega[32];
  std::snprintf(dmax, sizeof dmax, "%.4g", double(w.largest_dmax));
  std::snprintf(tol, sizeof tol, "%.4g", double(s.TOL));
  std::snprintf(omega, sizeof omega, "%.4g", double(s.OMEGA));
  // With TOL1 0 the deck's OMEGA held for the whole run: it is the factor to change.
  const std::string first_remedy =
      s.TOL1 != real(0.0)
          ? "fix OMEGA with TOL1 0 (a re-estimated OMEGA can drift and stall the solver)"
          : std::string("choose another OMEGA (fixed at ") + omega + " by TOL1 0, between 1 and 2)";
  return "the pressure solver did not converge on " + std::to_string(w.unconverged_steps) + " of " +
         std::to_string(w.solved_steps) + " steps (largest DMAX " + dmax + " psi, TOL " + tol +
         "): " + first_remedy + ", raise MITR, or take smaller steps (DTMAX, DPMAX)";
}

std::string transport_fallback_warning(const Domain& s) {
  const long n = s.transport_arrays.band_fallbacks;
  if (n == 0) return "";
  return "the iterative nutrient and microbe solve did not converge on " + std::to_string(n) +
         (n == 1 ? " system" : " systems") +
         ", which the band elimination solved instead: the results stand, but each such "
         "solve costs the band's work";
}

std::string clogged_injector_warning(const Domain& s, int w) {
  const CloggedInjector& c = s.clogged_injectors[w - 1];
  // The record of a stop stays in place after its step; comparing the step numbers limits the
  // warning to the step in which it happened. Wells count from 1, the array from 0.
  if (c.step != s.N) return "";
  char kfac[32];
  std::snprintf(kfac, sizeof kfac, "%.4g", double(c.kfac));
  return "step " + std::to_string(c.step) + ", day " + plain_number(c.day) + ": rate " +
         (find_well_type(s.WTYPE(w))->service == WellService::gas_injector ? "gas" : "water") +
         " injector " + name_of(s.WELLID[w - 1]) + " stops: clogging (" +
         (s.NLAY(w) > 1 ? "smallest KFAC of its layers " : "KFAC ") + kfac +
         ") has brought the productivity PID / KFAC of every completion below 0.0001: it "
         "injects nothing while they stay so";
}

std::string end_reason(const Domain& s) {
  std::string why;
  switch (s.run_ending.reason) {
    case RunEnd::kStepLimit:
      why = "NSTEPMAX " + std::to_string(s.NSTEPMAX) + " steps reached";
      break;
    case RunEnd::kWorLimit:
      why = "WOR limit " + plain_number(s.WORLIM) + " STB/STB exceeded";
      break;
    case RunEnd::kGorLimit:
      why = "GOR limit " + plain_number(s.GORLIM) + " SCF/STB exceeded";
      break;
    case RunEnd::kMinPressure:
      why = "average pressure below the minimum PAVGMIN " + plain_number(s.PAVGMIN) + " psia";
      break;
    case RunEnd::kMaxPressure:
      why = "average pressure above the maximum PAVGMAX " + plain_number(s.PAVGMAX) + " psia";
      break;
    // The time limit and an interruption end up here and give no text; interruption() words the
    // latter.
    default:
      return "";
  }
  return "the run ended at day " + plain_number(s.TIME) + " (step " +
         std::to_string(s.run_ending.last_step) + ") of TIMEMAX " + plain_number(s.TIMEMAX) + ": " +
         why;
}

std::string interruption(const Domain& s) {
  // Uses last_step because the loop has already raised N when it looks for a stop signal, while
  // TIME is still the end of the completed step.
  return "interrupted at step " + std::to_string(s.run_ending.last_step) + ", day " +
         plain_number(s.TIME) + ": the report and the summary table hold every step up to it";
}

}  // namespace quelm::inline QUELM_PRECISION_NS
