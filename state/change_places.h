// Where the printed report last found the step's largest changes (fixed capacity).
#pragma once

#include <array>

#include "state/real.h"

namespace quelm::inline QUELM_PRECISION_NS {

// Block (I, J, K) of a largest change; (0, 0, 0) until a change has been found.
struct BlockPosition {
  int i = 0, j = 0, k = 0;
};

struct LargestChangePlaces {
  // Where the largest pressure, oil, water and gas saturation changes were last found. Kept
  // between reports: a report that finds no change shows the previous positions.
  BlockPosition dp{}, dso{}, dsw{}, dsg{};
};

}  // namespace quelm::inline QUELM_PRECISION_NS
