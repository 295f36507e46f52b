// What stands in the way of the files a run of a checked deck would write in the working
// directory: a folder, a link or another file that is not a regular file where an output goes,
// an output that is another name of the deck or of another output, a file the run may not write,
// and an existing restart deck. The run refuses to start on the first of them, before it opens
// any file, so that the files of an earlier run stay as they are; the deck check warns of it.
#pragma once

#include <string>

#include "check/deck_check.h"
#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// The message of the first obstacle, in the order the run would meet them (OTNAM.TXT, the
// report, the summary table, the snapshots by number, the restart deck), or "" when there is
// none. Snapshots count up to the last one the run can write before TIMEMAX and NSTEPMAX end
// it. Each message is the one the run gives when it meets that obstacle late.
std::string first_output_obstacle(const Domain& s, const CheckedDeck& deck);

// The last snapshot number a run of the deck can write (0 without snapshots).
long last_possible_snapshot(const Domain& s, const CheckedDeck& deck);

}  // namespace quelm::inline QUELM_PRECISION_NS
