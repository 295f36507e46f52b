// Record formats that several routines of the printed report and the deck reading share.
#pragma once

#include "recordio/recordio.h"
#include "state/real.h"

namespace quelm::inline QUELM_PRECISION_NS::formats {

// Two empty lines' worth of record ends: the gap before and after the report's blocks.
inline const recordio::Format& gap() {
  static const recordio::Format f{"(/,/)"};
  return f;
}

// A title card: 80 columns as forty two-character items.
inline const recordio::Format& title_card() {
  static const recordio::Format f{"(40A2)"};
  return f;
}

// The header of each layer of a map or distribution.
inline const recordio::Format& layer_header() {
  static const recordio::Format f{"(/,1X,'K =',I2,/)"};
  return f;
}

// One line of the block listings: I, J, K and up to eight values.
inline const recordio::Format& block_record() {
  static const recordio::Format f{"(1X,3I3,8E15.6)"};
  return f;
}

// The top and bottom of the boxed banner and of each summary block's box.
inline const recordio::Format& box_top() {
  static const recordio::Format f{"(/,/,T30,69('*'),/,T30,'*',T98,'*',/,T30,'*',T98,'*')"};
  return f;
}
inline const recordio::Format& box_bottom() {
  static const recordio::Format f{"(T30,'*',T98,'*',/,T30,'*',T98,'*',/,T30,69('*'),/,/,/)"};
  return f;
}

}  // namespace quelm::inline QUELM_PRECISION_NS::formats
