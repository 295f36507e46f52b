// The microbial rate laws, each written once: Monod growth, decay and declogging. The transport
// of the suspended microbes and the nutrient and the update of the retained microbes evaluate
// them with the same operations, so a block's rates agree bit for bit between the two.
#pragma once

#include <algorithm>

#include "state/real.h"
#include "state/transport_arrays.h"

namespace quelm::inline QUELM_PRECISION_NS {

// Monod growth rate, 1/day: MUMAX CNUT / (CNUT + KHALF); no growth where there is no nutrient
// (also when KHALF is 0, where the quotient would be 0/0).
inline real monod_rate(real cnut, double mumax, double khalf) {
  if (cnut == 0) return 0;
  return to_real(double(cnut) * mumax / (double(cnut) + khalf));
}

// Net growth rate of the microbes, 1/day: Monod growth less the specific decay KDECAY.
inline double net_growth_rate(real mu, double kdecay) {
  return double(mu) - kdecay;
}

// The retained microbes declogging acts on: PHIRED above the threshold PHITHR, none below it.
inline real declogging_excess(real phired, double phithr) {
  return to_real(std::max(double(phired) - phithr, 0.0));
}

// Declogging rate constant, 1/day: KDECLOG (PHIRED / PHIO)^DECLEXP, the power remembered for the
// block in its memo (the transport and the clogging update raise the same values).
inline double declogging_rate(PowMemo& memo, real phired, real phio, double declexp,
                              double kdeclog) {
  return memo(double(phired) / double(phio), declexp) * kdeclog;
}

}  // namespace quelm::inline QUELM_PRECISION_NS
