// Small states for the transport tests: a line of blocks of 1 ft cubes, porosity 0.5, water
// saturation 0.8, one-day steps, unit dispersion, and inert microbes unless a test says otherwise.
#pragma once

#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include "state/simulation_state.h"

namespace quelm::testing {

inline std::unique_ptr<Domain> make_line(int nx, int nz) {
  auto s = std::make_unique<Domain>();
  s->NX = nx;
  s->NY = 1;
  s->NZ = nz;
  s->N = 1;
  s->DELT = 1.0f;
  for (int k = 1; k <= nz; ++k) {
    for (int i = 1; i <= nx; ++i) {
      s->DX(i, 1, k) = s->DY(i, 1, k) = s->DZ(i, 1, k) = 1.0f;
      s->PHIO(i, 1, k) = 0.5f;
      s->SW(i, 1, k) = 0.8f;
    }
  }
  for (int d = 1; d <= 3; ++d) s->DISP(d, 1) = s->DISP(d, 2) = 1.0f;
  s->RHOMIC = 1.0f;
  s->YIELD = 1.0f;
  s->KHALF = 1.0f;
  return s;
}

// The same blocks on a grid of NX x NY x NZ, the state sized for it.
inline std::unique_ptr<Domain> make_grid(int nx, int ny, int nz) {
  auto s = make_line(1, 1);
  size_state(*s, nx, ny, nz);
  s->NX = nx;
  s->NY = ny;
  s->NZ = nz;
  for (int k = 1; k <= nz; ++k)
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) {
        s->DX(i, j, k) = s->DY(i, j, k) = s->DZ(i, j, k) = 1.0f;
        s->PHIO(i, j, k) = 0.5f;
        s->SW(i, j, k) = 0.8f;
      }
  for (int d = 1; d <= 3; ++d) s->DISP(d, 1) = s->DISP(d, 2) = 1.0f;
  return s;
}

// The transport matrix of the work area's equations (up to 100 unknowns), dense, in the band
// numbering, and its solution by elimination in double.
struct Dense {
  int n = 0;
  std::array<std::array<double, 100>, 100> a{};
  std::array<double, 100> r{};
};

// The matrix as the block numbering places the coefficients (K fastest), row by row.
inline Dense assemble_dense(const Domain& s) {
  const TransportArrays& w = s.transport_arrays;
  Dense d;
  d.n = s.NX * s.NY * s.NZ;
  const int h = s.NY * s.NZ;
  int m = 0;
  for (int i = 1; i <= s.NX; ++i) {
    for (int j = 1; j <= s.NY; ++j) {
      for (int k = 1; k <= s.NZ; ++k) {
        const int row = ++m - 1;
        if (m - h >= 1) d.a[row][row - h] = w.MW(i, j, k);
        if (m - s.NZ >= 1 && s.NY != 1) d.a[row][row - s.NZ] = w.MS(i, j, k);
        if (m - 1 >= 1 && s.NZ != 1) d.a[row][row - 1] = w.MT(i, j, k);
        d.a[row][row] = w.MD(i, j, k);
        if (m + 1 <= d.n && s.NZ != 1) d.a[row][row + 1] = w.MB(i, j, k);
        if (m + s.NZ <= d.n && s.NY != 1) d.a[row][row + s.NZ] = w.MN(i, j, k);
        if (m + h <= d.n) d.a[row][row + h] = w.ME(i, j, k);
        d.r[row] = w.MR(i, j, k);
      }
    }
  }
  return d;
}

// Gaussian elimination with partial pivoting in double.
inline std::array<double, 100> dense_solve(Dense d) {
  for (int c = 0; c < d.n; ++c) {
    int p = c;
    for (int i = c + 1; i < d.n; ++i) {
      if (std::fabs(d.a[i][c]) > std::fabs(d.a[p][c])) p = i;
    }
    std::swap(d.a[p], d.a[c]);
    std::swap(d.r[p], d.r[c]);
    for (int i = c + 1; i < d.n; ++i) {
      const double f = d.a[i][c] / d.a[c][c];
      for (int j = c; j < d.n; ++j) d.a[i][j] -= f * d.a[c][j];
      d.r[i] -= f * d.r[c];
    }
  }
  std::array<double, 100> x{};
  for (int i = d.n - 1; i >= 0; --i) {
    double sum = d.r[i];
    for (int j = i + 1; j < d.n; ++j) sum -= d.a[i][j] * x[j];
    x[i] = sum / d.a[i][i];
  }
  return x;
}

}  // namespace quelm::testing
