// How the run went, for what it tells the user at its end: why the time loop ended, the
// whole-run fluid books and the pressure solver's record (fixed size, in the simulation state).
#pragma once

#include <array>
#include <cstdint>

#include "state/capacities.h"
#include "state/real.h"

namespace quelm::inline QUELM_PRECISION_NS {

// Why the time loop ended.
enum class RunEnd : std::uint8_t {
  kNone,         // the loop has not ended
  kTimeLimit,    // TIMEMAX reached
  kStepLimit,    // NSTEPMAX steps taken
  kWorLimit,     // stopping rule: producing WOR above WORLIM
  kGorLimit,     // stopping rule: producing GOR above GORLIM
  kMinPressure,  // stopping rule: average pressure below PAVGMIN
  kMaxPressure,  // stopping rule: average pressure above PAVGMAX
  kInterrupted,  // SIGINT, SIGTERM or SIGHUP
};

// Why and where the time loop ended.
struct RunEnding {
  RunEnd reason = RunEnd::kNone;
  int last_step = 0;  // number of the last completed step when the loop ended
};

// Whole-run books, summed in double precision over the accepted steps so that thousands of
// small step totals are not lost against a large cumulative.
struct WholeRunBooks {
  bool open = false;          // the initial fluids in place have been computed
  double oil_initial = 0;     // STB
  double water_initial = 0;   // STB
  double gas_initial = 0;     // MSCF
  double oil_produced = 0;    // STB
  double water_produced = 0;  // STB
  double water_injected = 0;  // STB
  double gas_produced = 0;    // MSCF
  double gas_injected = 0;    // MSCF, injection and microbial generation (positive)
  // What the saturation limits added to the blocks (negative: removed) over the accepted steps:
  // the fluid between the volume balance of a block and the saturations it keeps.
  double oil_by_limits = 0;    // STB
  double water_by_limits = 0;  // STB
  double gas_by_limits = 0;    // MSCF, free gas and the gas dissolved in the oil and water added
  // The same for the latest saturation sweep (stock-tank ft3, SCF), taken into the whole-run
  // amounts when its step is accepted.
  double sweep_oil_by_limits = 0;
  double sweep_water_by_limits = 0;
  double sweep_gas_by_limits = 0;
};

// The pressure solver's record: the last solve of each accepted step.
struct PressureSolverRecord {
  bool last_solve_converged = true;
  int solved_steps = 0;
  int unconverged_steps = 0;
  std::uint32_t recent_unconverged = 0;  // bit n set: the step n steps back did not converge
  real largest_dmax = 0;                 // psi, largest DMAX of a solve that did not converge
  bool solver_warned = false;            // the one warning during the run has been written
};

// Rate injectors that clogging has stopped: every completion's PID / KFAC below the negligible
// productivity, so the well takes no share of its rate. The well terms note the event, the
// driver tells it; once per well of a block.
struct CloggedInjector {
  int step = 0;  // step at which the well stopped; 0 while it has not
  int iw = 0, jw = 0;
  real day = 0;   // start of that step, days
  real kfac = 0;  // smallest KFAC of its completions
};
using CloggedInjectors = std::array<CloggedInjector, kMaxWells>;  // well w at [w-1]

}  // namespace quelm::inline QUELM_PRECISION_NS
