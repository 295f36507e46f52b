// Limits of the simulation state, in one place. The grid is sized from the deck up to the
// widths of the printed indices: I and J are printed in I3 fields and the layer header "K ="
// in I2, so NX and NY reach 999 and NZ 99. The well table holds as many wells as the well
// report's three-digit location fields can tell apart; each table holds 40 rows.
#pragma once

#include "state/real.h"

namespace quelm::inline QUELM_PRECISION_NS {

inline constexpr int kMaxNX = 999;
inline constexpr int kMaxNY = 999;
inline constexpr int kMaxNZ = 99;
inline constexpr int kMaxTableRows = 40;
inline constexpr int kMaxWells = 999;
inline constexpr int kComponents = 2;  // 1 nutrient, 2 microbe
inline constexpr int kMaxRestartTail = 9999;

// The grid a state has before the deck's grid record sizes it (the grid of the smallest
// builds, which unit tests fill directly).
inline constexpr int kStartNX = 50;
inline constexpr int kStartNY = 1;
inline constexpr int kStartNZ = 2;

}  // namespace quelm::inline QUELM_PRECISION_NS
