// The nutrient and microbe transport's arrays kept in the simulation state (sized with the grid).
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "state/block_array.h"
#include "state/capacities.h"

namespace quelm::inline QUELM_PRECISION_NS {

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

// What the nutrient's transport build forms of one block that the microbe's build of the same
// step uses again: the step factors of the dispersion, the water velocity's mechanical
// dispersion and the speed term q (the mechanical terms only where q is not zero).
struct BlockDispersion {
  real rx = 0, ry = 0, rz = 0;     // day/ft2, DT / (2 width^2) in x, y, z
  real q = 0;                      // ft/day, |v| PHIO SW
  double mx = 0, my = 0, mz = 0;   // ft2/day, longitudinal and transverse parts along x, y, z
  real dxy = 0, dxz = 0, dyz = 0;  // ft2/day, cross terms
};

// Largest half-bandwidth NY NZ whose transport systems the band elimination solves directly.
// Its work per unknown grows as (NY NZ)^2 (about 480, 600, 740 and 1640 instructions at 3, 4, 5
// and 10), the iterative solve's with its iterations alone (about 540 and 810 instructions at
// 10 and 45 in the two to three iterations of the benchmark decks' systems), so the iteration,
// with the band as its fallback, solves the systems of wider bands.
inline constexpr int kDirectMaxHalfBand = 4;
// Whether the transport systems of half-bandwidth NY NZ are solved by the iteration.
inline bool solved_iteratively(int half_band) {
  return half_band > kDirectMaxHalfBand;
}
// Bytes the band of NX NY NZ unknowns takes: (2 NY NZ + 1) reals a row.
inline double band_bytes(int nx, int ny, int nz) {
  const double unknowns = double(nx) * double(ny) * double(nz);
  return unknowns * (2.0 * double(ny) * double(nz) + 1.0) * double(sizeof(real));
}
// Largest band kept as the iteration's fallback. Where the iteration serves, the band is
// solved only when an iteration fails, at (NY NZ)^2 work per unknown: up to 512 MB (40 x 30 x 30
// blocks take 259 MB, 180 x 180 x 3 take 420 MB) that rare solve stays within seconds and its
// storage within a small share of a work station's memory; beyond it the band is not kept, and
// a system the iteration cannot solve ends the run with an error naming the step.
inline constexpr double kFallbackBandMaxBytes = 512.0e6;
// Whether the band is kept for a grid: always where it is the solve, within
// kFallbackBandMaxBytes where it is the iteration's fallback.
inline bool band_kept(int nx, int ny, int nz) {
  return !solved_iteratively(ny * nz) || band_bytes(nx, ny, nz) <= kFallbackBandMaxBytes;
}

// The seven coefficients of one unknown of the transport system in the band numbering: its
// neighbours at -NY NZ (I-1), -NZ (J-1), -1 (K-1), itself, +1, +NZ, +NY NZ.
struct SevenPointRow {
  double w = 0, s = 0, t = 0, d = 0, b = 0, n = 0, e = 0;
};

// Basis vectors of one restart cycle of the iterative transport solve, and one unknown's values
// of them.
inline constexpr int kKrylovRestart = 30;
using KrylovRow = std::array<double, kKrylovRestart + 1>;

struct TransportArrays {
  // Per block, by the block's index: the last powers raised for the water speed, the declogging
  // factor and the permeability reduction factor.
  std::vector<PowMemo> speed_memo, release_memo, kfac_memo;

  // Per block, by the block's index: the nutrient build's dispersion terms, valid for the next
  // microbe build alone (set when the nutrient's equations are complete, cleared when used).
  std::vector<BlockDispersion> dispersion;
  bool dispersion_ready = false;

  // Equation of each block: neighbour coefficients (I-1, I+1, J-1, J+1, K-1, K+1), diagonal,
  // right-hand side, and the solution of the last solve.
  BlockArray3<real> MW, ME, MS, MN, MT, MB, MD, MR, MX;

  // The transport matrix stored as its band, numbered K fastest, then J, then I, so the
  // half-bandwidth is NY NZ: row i keeps A(i, i - half_band) .. A(i, i + half_band), band_row
  // values apart; the factors overwrite it in place.
  int unknowns = 0;
  int half_band = 0;
  int band_row = 1;
  std::vector<real> band;
  std::vector<real> R, Y, X;  // right-hand side, forward result, solution

  // The iterative solve (grids whose half-bandwidth passes kDirectMaxHalfBand; empty otherwise):
  // the system's rows and right-hand side, the inverse pivots of its incomplete factorisation,
  // the vectors of the iteration and the Krylov basis of one restart cycle (a row of it per
  // unknown, so the orthogonalisation reads each unknown's basis values together), in the band
  // numbering. x and phat, which the matrix and the factors read at the neighbours' numbers,
  // keep half_band zeros on each side.
  std::vector<SevenPointRow> rows;
  std::vector<double> rhs, inverse_pivot, r, v, t;
  std::vector<double> x, phat;
  std::vector<KrylovRow> basis;
  int iteration_limit = 0;  // iterations of one solve before the band takes over
  int iterations = 0;       // iterations of the last iterative solve
  long band_fallbacks = 0;  // systems the band solved after the iteration failed

  // Where a failed solve is reported: the step and the grid line sizes that map an unknown's
  // number back to its block.
  int step = 0;
  int ny = 1;
  int nz = 1;

  // Sets the band's sizes and the solves' counters for NX x NY x NZ blocks; the arrays are
  // sized with the state's (size_state).
  void set_grid(int nx, int sny, int snz) {
    dispersion_ready = false;
    unknowns = nx * sny * snz;
    half_band = sny * snz;
    band_row = 2 * half_band + 1;
    iteration_limit = 200;
    iterations = 0;
    band_fallbacks = 0;
  }

  // A(i, j), 1-based, |i - j| within the band.
  real& A(int i, int j) {
    assert(i >= 1 && i <= unknowns && j - i >= -half_band && j - i <= half_band);
    return band[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(band_row) +
                static_cast<std::size_t>(j - i + half_band)];
  }
  real A(int i, int j) const {
    assert(i >= 1 && i <= unknowns && j - i >= -half_band && j - i <= half_band);
    return band[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(band_row) +
                static_cast<std::size_t>(j - i + half_band)];
  }
};

}  // namespace quelm::inline QUELM_PRECISION_NS
