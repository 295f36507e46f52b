// When a value the last saturation sweep looked up may be taken again instead of looked up anew:
// only where the sweep read it at the same arguments, bit for bit, from a table the deck gave
// (without the table a look-up leaves the value the caller holds, which the sweep's may not be).
#pragma once

#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// The sweep's oil values (RSO, BO, MUO) of block c at pressure p and bubble point pb, or null.
inline const SweptProperties* swept_oil(const Domain& s, long c, real p, real pb) {
  const SweptProperties* pr = s.sweep_cache.swept_at(c, p);
  return pr && s.oil.n > 0 && same_oil_state(*pr, pb) ? pr : nullptr;
}

// The sweep's water values (RSW, BW, MUW) of block c at pressure p, or null.
inline const SweptProperties* swept_water(const Domain& s, long c, real p) {
  const SweptProperties* pr = s.sweep_cache.swept_at(c, p);
  return pr && s.water.n > 0 ? pr : nullptr;
}

// The sweep's gas-table values (BG, MUG, CR) of block c at pressure p, or null.
inline const SweptProperties* swept_gas(const Domain& s, long c, real p) {
  const SweptProperties* pr = s.sweep_cache.swept_at(c, p);
  return pr && s.gas.n > 0 ? pr : nullptr;
}

// Whether the sweep's PCOW and KRW of block c (sweep_cache.pcow, .krw) were read at water
// saturation sw.
inline bool swept_pcow(const Domain& s, long c, real sw) {
  return s.rockfluid.n > 0 && s.sweep_cache.pcow_at(c, sw);
}

}  // namespace quelm::inline QUELM_PRECISION_NS
