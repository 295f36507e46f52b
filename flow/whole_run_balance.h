// Whole-run material balance: for oil, water and gas, the initial fluids in place plus every
// volume injected minus every volume produced since the start, against what the blocks hold at
// the end. The per-step balances compare each step with the one before and cannot see a drift
// that builds up over thousands of steps; this one can. What the saturation limits added to or
// removed from the blocks, and what the gas clean-up and bubble-point tracking of the last step
// changed, are counted beside it, so that a warning says where a difference comes from.
#pragma once

#include <array>
#include <string>

#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// A phase is off when what the blocks hold and what the books expect differ by more than its
// bound, as a share of its initial in place plus everything injected (percent). Well-posed decks
// stay within 0.1 % for oil and water, but for what their saturation limits add or remove
// (0.11 to 0.24 % in the examples; the warning says how much). Gas is the phase the scheme books
// least closely: it takes the gas saturation as what the oil and water leave, and live oil below
// its bubble point or the gas microbes make build 2 to 8 % over a flood; a lost phase (gas made
// by microbes in a deck that cannot hold it) or a stalled solver reads 20 to 100 %.
inline constexpr double kOilWaterBalanceBound = 0.5;
inline constexpr double kGasBalanceBound = 10.0;

struct PhaseBalance {
  const char* phase;  // "oil", "water", "gas"
  double in_place;    // what the blocks hold now (STB, or MSCF for gas)
  double expected;    // initial + injected - produced, same unit
  double basis;       // initial + injected, same unit
  double error;       // percent of `basis`: (in_place - expected) / basis x 100; 0 without basis
  double bound;       // percent: kOilWaterBalanceBound or kGasBalanceBound
  double by_limits;   // added by the saturation limits over the run (negative: removed)
  double by_cleanup;  // gas: changed by the gas clean-up and bubble-point tracking of the last
                      // step (what the blocks hold against the saturation sweep's sums)
};

// After the initial fluids in place: opens the books with OIP, WIP and GIP.
void open_whole_run_books(Domain& s);
// After the step totals of an accepted step: adds its produced and injected volumes and what
// the saturation limits of its sweep added.
void add_step_to_whole_run_books(Domain& s);

// Oil, water and gas, in that order, from what the blocks hold (saturations, pore volumes and
// formation volume factors, the solution ratios at the blocks' pressures and bubble points);
// all zero until the books are open.
std::array<PhaseBalance, 3> whole_run_balance(const Domain& s);

// One warning line (without the "quelm: warning: " lead) per phase off by more than the bound.
std::string whole_run_balance_warning(const PhaseBalance& b);

}  // namespace quelm::inline QUELM_PRECISION_NS
