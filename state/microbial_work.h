// Work areas of the microbial routines kept in the simulation state (fixed capacity).
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "state/capacities.h"

namespace quelm::inline QUELM_PRECISION_NS::microbial {

// Capacity of the transport grid: the state's blocks. The band numbering runs K fastest, then
// J, then I, so the half-bandwidth is NY NZ.
inline constexpr int kCapNX = kMaxNX;
inline constexpr int kCapNY = kMaxNY;
inline constexpr int kCapNZ = kMaxNZ;
inline constexpr int kCapUnknowns = kMaxBlocks;
inline constexpr int kCapHalfBand = kCapNY * kCapNZ;
inline constexpr int kCapBandRow = 2 * kCapHalfBand + 1;

// One value per block, 1-based (I, J, K).
struct BlockArray {
  std::array<real, kCapUnknowns> v{};
  real& operator()(int i, int j, int k) {
    assert(i >= 1 && i <= kCapNX && j >= 1 && j <= kCapNY && k >= 1 && k <= kCapNZ);
    return v[(i - 1) + kCapNX * ((j - 1) + kCapNY * (k - 1))];
  }
  real operator()(int i, int j, int k) const {
    assert(i >= 1 && i <= kCapNX && j >= 1 && j <= kCapNY && k >= 1 && k <= kCapNZ);
    return v[(i - 1) + kCapNX * ((j - 1) + kCapNY * (k - 1))];
  }
};

// pow(base, exponent) remembered for the last arguments of one block, compared bit for bit:
// the transport of both components and the clogging update raise the same block values.
struct PowMemo {
  std::uint64_t base_bits = 0, exponent_bits = 0;
  double value = 0;
  bool valid = false;
  double operator()(double base, double exponent) {
    const std::uint64_t b = std::bit_cast<std::uint64_t>(base);
    const std::uint64_t e = std::bit_cast<std::uint64_t>(exponent);
    if (!valid || b != base_bits || e != exponent_bits) {
      value = std::pow(base, exponent);
      base_bits = b;
      exponent_bits = e;
      valid = true;
    }
    return value;
  }
};

struct Work {
  // Per block (memo_index): water speed, release and
  // declogging factor, permeability reduction factor.
  std::array<PowMemo, kCapUnknowns> speed_memo{}, release_memo{}, kfac_memo{};

  // Equation of each block: neighbour coefficients (I-1, I+1, J-1, J+1, K-1, K+1), diagonal,
  // right-hand side, and the solution of the last solve.
  BlockArray MW, ME, MS, MN, MT, MB, MD, MR, MX;

  // The transport matrix stored as its band: row i keeps A(i, i - kCapHalfBand) ..
  // A(i, i + kCapHalfBand); the factors overwrite it in place.
  std::array<std::array<real, kCapBandRow>, kCapUnknowns> band{};
  std::array<real, kCapUnknowns> R{}, Y{}, X{};  // right-hand side, forward result, solution

  // Where a failed solve is reported: the step and the grid line sizes that map an unknown's
  // number back to its block.
  int step = 0;
  int ny = 1;
  int nz = 1;

  // A(i, j), 1-based, |i - j| within the band.
  real& A(int i, int j) {
    assert(i >= 1 && i <= kCapUnknowns && j - i >= -kCapHalfBand && j - i <= kCapHalfBand);
    return band[i - 1][j - i + kCapHalfBand];
  }
  real A(int i, int j) const {
    assert(i >= 1 && i <= kCapUnknowns && j - i >= -kCapHalfBand && j - i <= kCapHalfBand);
    return band[i - 1][j - i + kCapHalfBand];
  }
};

}  // namespace quelm::inline QUELM_PRECISION_NS::microbial
