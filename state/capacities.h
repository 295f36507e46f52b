// Capacities of the simulation state, in one place: the grid holds at most 50 x 1 x 2 blocks,
// each table 40 rows, the well table 15 wells. Every fixed-size array of the program is sized
// from these.
#pragma once

#include "state/real.h"

namespace quelm::inline QUELM_PRECISION_NS {

inline constexpr int kMaxNX = 50;
inline constexpr int kMaxNY = 1;
inline constexpr int kMaxNZ = 2;
inline constexpr int kMaxBlocks = kMaxNX * kMaxNY * kMaxNZ;
inline constexpr int kMaxTableRows = 40;
inline constexpr int kMaxWells = 15;
inline constexpr int kComponents = 2;  // 1 nutrient, 2 microbe
inline constexpr int kMaxRestartTail = 9999;

}  // namespace quelm::inline QUELM_PRECISION_NS
