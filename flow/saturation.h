// The explicit saturation update, gas clean-up and bubble-point tracking.
#pragma once

#include "recordio/recordio.h"
#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

void update_saturations(Domain& s);
// Update listings of the last update_saturations (debug switch) and its block-property
// compressibility lines (listing step), interleaved block by block as computed.
void write_update_listing(const Domain& s, recordio::OutputUnit& report);
void remove_isolated_gas(Domain& s);
void track_bubble_points(Domain& s);
void write_old_new_listing(const Domain& s, recordio::OutputUnit& report);

}  // namespace quelm::inline QUELM_PRECISION_NS
