// Work areas of the driver routines kept in the simulation state (fixed capacity).
#pragma once

#include <array>

#include "state/capacities.h"

namespace quelm::inline QUELM_PRECISION_NS::driver {

// What the last saturation sweep captured for its listings, block by block in sweep order, and
// its per-sweep look-up caches.
struct Work {
  // Six records of the update listing of one block: 8, 4, 3, 3, 3 and 5 values.
  static constexpr std::array<int, 6> kUpdateRecordLength{8, 4, 3, 3, 3, 5};
  struct UpdateBlock {
    int i = 0, j = 0, k = 0;
    std::array<std::array<real, 8>, 6> records{};
    std::array<real, 6> compressibility{};  // CR, co, RSO, cw, RSW, cg at the new pressure
  };
  int swept_blocks = 0;                  // blocks captured by the last sweep
  bool update_listing = false;           // debug switch on during the last sweep
  bool compressibility_listing = false;  // the last sweep ran on a block-property listing step
  std::array<UpdateBlock, kMaxBlocks> blocks{};

  // Water density at block pressure and PCOW at the block's current SW, by block index.
  std::array<real, kMaxBlocks> water_density{};
  std::array<real, kMaxBlocks> pcow{};
};

}  // namespace quelm::inline QUELM_PRECISION_NS::driver
