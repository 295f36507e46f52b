// Direct solve of the seven-point transport equations: numbering with the layer fastest, so the
// matrix is a band of half-width NY NZ, and Crout elimination without pivoting inside the band.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

#include "microbial/microbial.h"
#include "recordio/run_error.h"

namespace quelm::inline QUELM_PRECISION_NS {

namespace {

[[noreturn]] void throw_zero_pivot(const TransportArrays& w, int m) {
  // Unknown m is block ((I-1) NY + (J-1)) NZ + K.
  const int ny = std::max(w.ny, 1);
  const int nz = std::max(w.nz, 1);
  const int k = (m - 1) % nz + 1;
  const int j = ((m - 1) / nz) % ny + 1;
  const int i = (m - 1) / (nz * ny) + 1;
  char text[128];
  std::snprintf(text, sizeof text,
                "step %d: zero pivot in block (%d,%d,%d) in the microbial transport solve", w.step,
                i, j, k);
  throw RunError(text);
}

// Places every unknown's coefficients and right-hand side in the band, with whether the grid
// has rows (NY > 1) and layers (NZ > 1) fixed at compile time.
template <bool Rows, bool Layers>
void place_in_band(TransportArrays& w, int nx, int ny, int nz, int n, int h) {
  // The placement tests look at the number m alone: an absent neighbour whose number still
  // falls inside the grid (MT of a layer-1 block is the previous column's bottom block) gets
  // its coefficient, which the equation builder leaves at zero.
  const real *mw = w.MW.v.data(), *me = w.ME.v.data(), *ms = w.MS.v.data(), *mn = w.MN.v.data(),
             *mt = w.MT.v.data(), *mb = w.MB.v.data(), *md = w.MD.v.data(), *mr = w.MR.v.data();
  real* const diagonal = &w.A(1, 1);
  const int row = w.band_row;
  real* r = w.R.data();
  for_each_unknown(w, nx, ny, nz, [&](int unknown, int b) {
    real* const a = diagonal + static_cast<std::ptrdiff_t>(unknown) * row;  // a[d]: A(m, m+d)
    const int m = unknown + 1;
    if (m - h >= 1) a[-h] = mw[b];
    if (Rows && m - nz >= 1) a[-nz] = ms[b];
    if (Layers && m - 1 >= 1) a[-1] = mt[b];
    a[0] = md[b];
    if (Layers && m + 1 <= n) a[1] = mb[b];
    if (Rows && m + nz <= n) a[nz] = mn[b];
    if (m + h <= n) a[h] = me[b];
    r[m - 1] = mr[b];
  });
}

}  // namespace

void solve_banded_system(Domain& s, int nx, int ny, int nz) {
  TransportArrays& w = s.transport_arrays;
  const int n = nx * ny * nz;
  const int h = ny * nz;
  if (nx < 1 || ny < 1 || nz < 1 || n > w.unknowns || h > w.half_band) {
    throw RunError("step " + std::to_string(s.N) +
                   ": grid outside the capacity of the microbial transport solve");
  }
  // A grid whose band is beyond what is kept for the fallback (band_kept) has only the
  // iteration: a system it failed on ends the run rather than stand unsolved.
  if (w.band.size() < static_cast<std::size_t>(n) * static_cast<std::size_t>(w.band_row)) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "step %d: the iterative nutrient and microbe solve did not converge on the %d x "
                  "%d x %d grid, whose band elimination (%.0f MB) is beyond the %.0f MB kept for "
                  "it: take smaller steps (DTMAX) or lower CHEMO",
                  s.N, nx, ny, nz, band_bytes(nx, ny, nz) / 1e6, kFallbackBandMaxBytes / 1e6);
    throw RunError(text);
  }
  w.step = s.N;
  w.ny = ny;
  w.nz = nz;

  // Clear the band only: nothing outside it is ever read. With one row (NY 1) of one or two
  // layers the placements below write every band entry of the grid (offsets -NZ, -1, 0, +1,
  // +NZ), so there is nothing left to clear; with three layers or more the offsets between 1
  // and NZ hold the fill of the last factorisation.
  if (ny != 1 || nz > 2) {
    for (int i = 1; i <= n; ++i) {
      for (int j = std::max(i - h, 1); j <= std::min(i + h, n); ++j) w.A(i, j) = 0;
    }
  }

  if (ny != 1 && nz != 1)
    place_in_band<true, true>(w, nx, ny, nz, n, h);
  else if (ny != 1)
    place_in_band<true, false>(w, nx, ny, nz, n, h);
  else if (nz != 1)
    place_in_band<false, true>(w, nx, ny, nz, n, h);
  else
    place_in_band<false, false>(w, nx, ny, nz, n, h);

  band_crout_solve(w, n, 2 * ny * nz + 1);

  real* const mx = w.MX.v.data();
  const real* const x = w.X.data();
  for_each_unknown(w, nx, ny, nz, [&](int m, int b) { mx[b] = x[m]; });
}

// Crout factorisation A = L U (L with the diagonal, U unit upper) in place, then forward and
// back substitution. Every dot product is accumulated in the run's real in increasing k, each
// product formed in that real (the same value as the exact product rounded once), and
// each partial sum rounded; the quotients and differences around them are formed in double and
// rounded when stored.
namespace {

// The elimination for a half-bandwidth H known at compile time (1 or 2: one row of one or two
// layers): the same loops, bounds, products and roundings as the general code, with
// the rows away from the ends of the band taking fixed-length loops.
// Half is the half-width of the band store when it is the band itself (the usual case), or 0
// when the store is wider than the system.
template <int H, int Half>
void band_crout_fixed(TransportArrays& w, int n) {
  // A(i, j) of the band, unchecked.
  real* const band = w.band.data();
  const int row = Half > 0 ? 2 * Half + 1 : w.band_row, half = Half > 0 ? Half : w.half_band;
  auto A = [=](int i, int j) -> real& {
    return band[static_cast<std::ptrdiff_t>(i - 1) * row + (j - i + half)];
  };
  for (int i = 1; i <= n; ++i) {
    if (i >= H + 2 && i <= n - H) {
#pragma GCC unroll 4
      for (int jj = 0; jj <= H; ++jj) {
        const int j = i - H + jj;
        real sum = 0;
#pragma GCC unroll 4
        for (int kk = 0; kk < jj; ++kk) {
          const int k = i - H + kk;
          sum = sum + A(i, k) * A(k, j);
        }
        A(i, j) = A(i, j) - sum;
      }
      if (A(i, i) == 0) throw_zero_pivot(w, i);
#pragma GCC unroll 4
      for (int jj = 1; jj <= H; ++jj) {
        const int j = i + jj;
        real sum = 0;
#pragma GCC unroll 4
        for (int k = j - H; k <= i - 1; ++k) sum = sum + A(i, k) * A(k, j);
        A(i, j) = to_real((double(A(i, j)) - double(sum)) / double(A(i, i)));
      }
      continue;
    }
    const int j0 = std::max(i - H, 1);
    for (int j = j0; j <= i; ++j) {
      if (j == 1) continue;
      real sum = 0;
      for (int k = j0; k <= j - 1; ++k) sum = sum + A(i, k) * A(k, j);
      A(i, j) = A(i, j) - sum;
    }
    if (A(i, i) == 0) throw_zero_pivot(w, i);
    if (i == n) continue;
    for (int j = i + 1; j <= std::min(i + H, n); ++j) {
      real sum = 0;
      if (i != 1) {
        for (int k = std::max(j - H, 1); k <= i - 1; ++k) sum = sum + A(i, k) * A(k, j);
      }
      A(i, j) = to_real((double(A(i, j)) - double(sum)) / double(A(i, i)));
    }
  }

  w.Y[0] = to_real(double(w.R[0]) / double(A(1, 1)));
  for (int i = 2; i <= n; ++i) {
    real sum = 0;
    if (i > H) {
#pragma GCC unroll 4
      for (int k = i - H; k <= i - 1; ++k) sum = sum + A(i, k) * w.Y[k - 1];
    } else {
      for (int k = 1; k <= i - 1; ++k) sum = sum + A(i, k) * w.Y[k - 1];
    }
    w.Y[i - 1] = to_real((double(w.R[i - 1]) - double(sum)) / double(A(i, i)));
  }

  w.X[n - 1] = w.Y[n - 1];
  for (int i = n - 1; i >= 1; --i) {
    real sum = 0;
    if (i + H <= n) {
#pragma GCC unroll 4
      for (int k = i + 1; k <= i + H; ++k) sum = sum + A(i, k) * w.X[k - 1];
    } else {
      for (int k = i + 1; k <= n; ++k) sum = sum + A(i, k) * w.X[k - 1];
    }
    w.X[i - 1] = w.Y[i - 1] - sum;
  }
}

}  // namespace

void band_crout_solve(TransportArrays& w, int n, int bandwidth) {
  const int h = (bandwidth - 1) / 2;
  if (n < 1 || n > w.unknowns || h < 0 || h > w.half_band) {
    throw RunError("step " + std::to_string(w.step) +
                   ": system outside the capacity of the microbial transport solve");
  }
  if (h == 1) return w.half_band == 1 ? band_crout_fixed<1, 1>(w, n) : band_crout_fixed<1, 0>(w, n);
  if (h == 2) return w.half_band == 2 ? band_crout_fixed<2, 2>(w, n) : band_crout_fixed<2, 0>(w, n);

  for (int i = 1; i <= n; ++i) {
    const int j0 = std::max(i - h, 1);
    for (int j = j0; j <= i; ++j) {
      if (j == 1) continue;
      real sum = 0;
      for (int k = j0; k <= j - 1; ++k) sum = sum + w.A(i, k) * w.A(k, j);
      w.A(i, j) = w.A(i, j) - sum;
    }
    // Without pivoting a zero diagonal of L stops the elimination.
    if (w.A(i, i) == 0) throw_zero_pivot(w, i);
    if (i == n) continue;
    for (int j = i + 1; j <= std::min(i + h, n); ++j) {
      real sum = 0;
      if (i != 1) {
        for (int k = std::max(j - h, 1); k <= i - 1; ++k) sum = sum + w.A(i, k) * w.A(k, j);
      }
      w.A(i, j) = to_real((double(w.A(i, j)) - double(sum)) / double(w.A(i, i)));
    }
  }

  w.Y[0] = to_real(double(w.R[0]) / double(w.A(1, 1)));
  for (int i = 2; i <= n; ++i) {
    real sum = 0;
    for (int k = std::max(i - h, 1); k <= i - 1; ++k) sum = sum + w.A(i, k) * w.Y[k - 1];
    w.Y[i - 1] = to_real((double(w.R[i - 1]) - double(sum)) / double(w.A(i, i)));
  }

  w.X[n - 1] = w.Y[n - 1];
  for (int i = n - 1; i >= 1; --i) {
    real sum = 0;
    for (int k = i + 1; k <= std::min(i + h, n); ++k) sum = sum + w.A(i, k) * w.X[k - 1];
    w.X[i - 1] = w.Y[i - 1] - sum;
  }
}

}  // namespace quelm::inline QUELM_PRECISION_NS
