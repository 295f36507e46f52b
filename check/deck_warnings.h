// Warnings on a deck that reads through to its end but would make the run fail late, stall or
// quietly go wrong. Each is one line "BE3.DAT line N: what and why". `quelm --check` prints
// them after its summary; a run prints them once at start-up on standard error.
#pragma once

#include <string>
#include <vector>

#include "check/deck_check.h"
#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// The warnings of a checked deck, in deck order of the rules below:
// - data periods that end before TIMEMAX while NSTEPMAX would allow the steps to get there;
// - a data period with DTMIN above DTMAX, or DELT0 outside DTMIN..DTMAX;
// - a value standing beyond column 80 outside the initial-conditions section (the restart deck
//   copies columns 1-80 only);
// - a data period that switches the microbial system on while no water injector carries a
//   nutrient or microbe concentration;
// - a pressure-specified injector whose BHFP is below the initial pressure of its block;
// - an oil, water or gas table whose last pressure is below an initial block pressure;
// - pressure tables of two rows (their compressibility between the rows is halved);
// - initial saturations SO + SW + SG above 1 (the first such block, and how many);
// - a rate-specified well whose specified rate has the sign of the opposite flow;
// - a well none of whose completions has productivity (it can never flow).
std::vector<std::string> deck_warnings(const Domain& s, const CheckedDeck& deck);

}  // namespace quelm::inline QUELM_PRECISION_NS
