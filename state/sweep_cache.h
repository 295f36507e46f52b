// What the saturation sweep keeps for later: the values its block listings show, and the fluid
// and rock-fluid properties it looked up at each block's new pressure and SW, which the next
// pressure equation, well terms, bubble-point tracking and sweep take again wherever they would
// look them up at the same arguments, bit for bit (sized with the grid).
#pragma once

#include <array>
#include <vector>

#include "state/capacities.h"

namespace quelm::inline QUELM_PRECISION_NS {

// Fluid properties of one block at a given pressure (the saturation update and the fluid books).
struct SweptProperties {
  real RSO = 0, RSW = 0;           // solution ratios (stored units)
  real BO = 0, BW = 0, BG = 0;     // formation volume factors
  real co = 0, cw = 0, cg = 0;     // 1/psi phase compressibilities
  real CR = 0;                     // 1/psi rock compressibility
  real CT = 0;                     // 1/psi total compressibility with the block's saturations
  real MUO = 0, MUW = 0, MUG = 0;  // cp, viscosities (for the next pressure equation)
  real p = 0, pb = 0;              // psia: the pressure and bubble point evaluated at
};

// Whether oil values evaluated with bubble point pr.pb stand for bubble point pb at the same
// pressure: the same bubble point, or saturated oil (pressure at or below it) both times.
inline bool same_oil_state(const SweptProperties& pr, real pb) {
  return same_bits(pr.pb, pb) || (pr.p <= pb && pr.p <= pr.pb);
}

// What the last saturation sweep captured for its listings, block by block in sweep order.
struct SweepListing {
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
  std::vector<UpdateBlock> blocks;
};

// The last saturation sweep's look-ups, by block index. Read them through the sweep_* look-ups
// of state/sweep_lookup.h, which hold the rule for when a value may be taken again.
struct SweepCache {
  // Water density at block pressure, PCOW and KRW at the block's current SW, and each block's
  // properties at its new pressure, by block index. pcow_sw holds the SW each PCOW and KRW were
  // read at, and cr_old the rock compressibility at the start-of-step pressure. The flags tell
  // that a sweep has filled pcow (with krw and pcow_sw) and props for every block.
  std::vector<real> water_density;
  std::vector<real> pcow, krw, pcow_sw;
  std::vector<real> cr_old;
  std::vector<SweptProperties> props;
  bool pcow_formed = false;
  bool props_formed = false;

  // The last sweep's properties of block c where it evaluated them at pressure p, bit for bit;
  // null otherwise.
  const SweptProperties* swept_at(long c, real p) const {
    if (!props_formed || !same_bits(props[c].p, p)) return nullptr;
    return &props[c];
  }
  // Whether the sweep's PCOW and KRW of block c were read at saturation sw, bit for bit.
  bool pcow_at(long c, real sw) const { return pcow_formed && same_bits(pcow_sw[c], sw); }
};

}  // namespace quelm::inline QUELM_PRECISION_NS
