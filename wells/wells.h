// Well definitions and the per-block oil, water and gas source terms of the wells.
#pragma once

#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// Before assembly: completion mobilities, rate allocation of rate-specified wells, rates of
// explicit pressure-specified wells.
void compute_well_terms(Domain& s);
// After assembly: implicit pressure-specified well terms into E and B.
void add_implicit_well_terms(Domain& s);
// After the solve: rates of implicit pressure-specified wells from the new pressures.
void compute_implicit_well_rates(Domain& s);

}  // namespace quelm::inline QUELM_PRECISION_NS
