// Whole-run material balance: for oil, water and gas, the initial fluids in place plus every
// volume injected minus every volume produced since the start, against the fluids in place now.
// The per-step balances compare each step with the one before and cannot see a drift that
// builds up over thousands of steps; this one can.
#pragma once

#include <array>
#include <string>

#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// A phase is off when in place and expected differ by more than this share of its initial in
// place plus everything injected (percent). Well-posed decks stay within 1.6 % for oil and
// water. Gas is the phase the scheme books least closely: the gas clean-up, the bubble-point
// tracking and the microbial gas change the gas in place after a step's sums, and a microbial
// flood whose per-step gas balances read up to 1 % builds 13 % over its run; a lost phase (gas
// made by microbes in a deck that cannot hold it) or a stalled solver reads 50 to 100 %.
inline constexpr double kOilWaterBalanceBound = 2.0;
inline constexpr double kGasBalanceBound = 20.0;

struct PhaseBalance {
  const char* phase;  // "oil", "water", "gas"
  double in_place;    // now (STB, or MSCF for gas)
  double expected;    // initial + injected - produced, same unit
  double basis;       // initial + injected, same unit
  double error;       // percent of `basis`: (in_place - expected) / basis x 100; 0 without basis
  double bound;       // percent: kOilWaterBalanceBound or kGasBalanceBound
};

// After the initial fluids in place: opens the books with OIP, WIP and GIP.
void open_whole_run_books(Domain& s);
// After the step totals of an accepted step: adds its produced and injected volumes.
void add_step_to_whole_run_books(Domain& s);

// Oil, water and gas, in that order; all zero until the books are open.
std::array<PhaseBalance, 3> whole_run_balance(const Domain& s);

// One warning line (without the "quelm: warning: " lead) per phase off by more than the bound.
std::string whole_run_balance_warning(const PhaseBalance& b);

}  // namespace quelm::inline QUELM_PRECISION_NS
