// The iterative transport solve of the double-precision build (reals in double): its target
// is one a double reaches, so thin grids, whose residual target relative to |b| alone lay below
// the round-off of the residual's products, no longer fall back to the band. This file is
// compiled for the double build's namespace and keeps its own small grid (the shared fixture
// is the single build's).
#define QUELM_DOUBLE_PRECISION

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "microbial/microbial.h"

namespace quelm {
namespace {

static_assert(sizeof(real) == sizeof(double));

// NX x NY x NZ blocks of 1 ft cubes, porosity 0.5, water saturation 0.8, unit dispersion and
// dispersivities, steps of `delt` days (long ones let dispersion and flow outweigh the
// accumulation, so |A| |x| is many times |b|), chemotaxis up a nutrient rising along the grid,
// and water fluxes of either sign up to 1 ft/day.
std::unique_ptr<Domain> stirred_grid(int nx, int ny, int nz, double delt) {
  auto s = std::make_unique<Domain>();
  size_state(*s, nx, ny, nz);
  s->NX = nx;
  s->NY = ny;
  s->NZ = nz;
  s->N = 1;
  s->DELT = delt;
  s->RHOMIC = s->YIELD = s->KHALF = 1.0;
  s->ALPHAL = 0.5;
  s->ALPHAT = 0.05;
  s->CHEMO = 0.2;
  s->TUMBLE = 0.1;
  for (int d = 1; d <= 3; ++d) s->DISP(d, 1) = s->DISP(d, 2) = 1.0;
  unsigned state = 2024u;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return double((state >> 8) & 0xffff) / 65535.0 * 2.0 - 1.0;  // in [-1, 1]
  };
  for (int k = 1; k <= nz; ++k)
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) {
        s->DX(i, j, k) = s->DY(i, j, k) = s->DZ(i, j, k) = 1.0;
        s->PHIO(i, j, k) = 0.5;
        s->SW(i, j, k) = 0.8;
        s->VWX(i, j, k) = next();
        s->VWY(i, j, k) = ny > 1 ? next() : 0.0;
        s->VWZ(i, j, k) = nz > 1 ? next() : 0.0;
        s->CNUT(i, j, k) = double(1 + (i + j + k) % 10);
        s->CMIC(i, j, k) = 1.0 + 0.25 * next();
      }
  return s;
}

std::vector<double> solution(const Domain& s) {
  std::vector<double> x;
  for (int i = 1; i <= s.NX; ++i)
    for (int j = 1; j <= s.NY; ++j)
      for (int k = 1; k <= s.NZ; ++k) x.push_back(s.transport_arrays.MX(i, j, k));
  return x;
}

TEST(IterativeSolveInDouble, ThinGridsAndLongStepsConvergeWithoutTheBand) {
  struct Case {
    int nx, ny, nz;
    double delt;
  };
  // The 4 x 3 x 3 system of 30-day steps is one the band took over when the target was
  // 1E-15 |b|.
  const Case cases[] = {{1, 5, 1, 1.0}, {1, 200, 3, 1.0}, {1, 200, 3, 30.0}, {4, 3, 3, 30.0}};
  for (const Case& c : cases) {
    for (int component = 1; component <= 2; ++component) {
      SCOPED_TRACE(std::to_string(c.nx) + "x" + std::to_string(c.ny) + "x" + std::to_string(c.nz) +
                   " delt " + std::to_string(c.delt) + (component == 1 ? " nutrient" : " microbe"));
      auto s = stirred_grid(c.nx, c.ny, c.nz, c.delt);
      if (component == 2) build_transport_equations(*s, 1);
      build_transport_equations(*s, component);
      solve_banded_system(*s, c.nx, c.ny, c.nz);
      const std::vector<double> band = solution(*s);
      solve_transport_system(*s, c.nx, c.ny, c.nz);
      EXPECT_EQ(s->transport_arrays.band_fallbacks, 0);
      EXPECT_LE(s->transport_arrays.iterations, c.delt > 1 ? 100 : 20);
      const std::vector<double> iterative = solution(*s);
      double largest = 0;
      for (double b : band) largest = std::max(largest, std::fabs(b));
      // The band eliminates without pivoting: on the long steps it keeps about ten digits.
      for (std::size_t m = 0; m < band.size(); ++m)
        EXPECT_NEAR(iterative[m], band[m], 1e-9 * largest) << "unknown " << m + 1;
    }
  }
}

}  // namespace
}  // namespace quelm
