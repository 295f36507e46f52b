// The iterative transport solve of wide-band grids against the band elimination and a dense
// elimination in double, and the band taking over when the iteration fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "microbial/microbial.h"
#include "microbial_fixture.h"
#include "recordio/run_error.h"

namespace quelm {
namespace {

using testing::assemble_dense;
using testing::dense_solve;
using testing::make_grid;

std::vector<float> solution(const Domain& s) {
  std::vector<float> x;
  for (int i = 1; i <= s.NX; ++i)
    for (int j = 1; j <= s.NY; ++j)
      for (int k = 1; k <= s.NZ; ++k) x.push_back(s.transport_arrays.MX(i, j, k));
  return x;
}

// Water fluxes of either sign up to `flux` ft/day in every direction (cell Peclet numbers up to
// 2.5 flux with the unit dispersion), dispersivities, chemotaxis and a nutrient and microbe slug.
void stir(Domain& s, float flux = 1.0f) {
  unsigned state = 2024u;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return float((state >> 8) & 0xffff) / 65535.0f * 2.0f - 1.0f;  // in [-1, 1]
  };
  s.ALPHAL = 0.5f;
  s.ALPHAT = 0.05f;
  s.CHEMO = 0.2f;
  s.TUMBLE = 0.1f;
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) {
        s.VWX(i, j, k) = flux * next();
        s.VWY(i, j, k) = s.NY > 1 ? flux * next() : 0.0f;
        s.VWZ(i, j, k) = s.NZ > 1 ? flux * next() : 0.0f;
        s.CNUT(i, j, k) = 5.0f + next();
        s.CMIC(i, j, k) = 1.0f + 0.25f * next();
      }
}

TEST(IterativeSolve, AgreesWithTheBandAndTheExactSolutionToRoundOff) {
  struct Case {
    int nx, ny, nz;
    float flux;
    double band_error;  // of the band's solution, relative to the largest value
  };
  // Layers and rows, layers alone (a column) and rows alone; then fluxes whose cell Peclet
  // numbers of 5 cost the band's elimination in float, without pivoting, some digits, while the
  // iteration still gives the exact solution rounded.
  const Case cases[] = {{5, 1, 6, 1.0f, 8 * FLT_EPSILON},
                        {4, 3, 3, 1.0f, 8 * FLT_EPSILON},
                        {1, 1, 12, 1.0f, 8 * FLT_EPSILON},
                        {3, 5, 1, 1.0f, 8 * FLT_EPSILON},
                        {4, 3, 3, 2.0f, 1e-5}};
  for (const Case& c : cases) {
    for (int component = 1; component <= 2; ++component) {
      SCOPED_TRACE(std::to_string(c.nx) + "x" + std::to_string(c.ny) + "x" + std::to_string(c.nz) +
                   " flux " + std::to_string(c.flux) + (component == 1 ? " nutrient" : " microbe"));
      auto s = make_grid(c.nx, c.ny, c.nz);
      stir(*s, c.flux);
      if (component == 2) build_transport_equations(*s, 1);
      build_transport_equations(*s, component);
      const auto exact = dense_solve(assemble_dense(*s));
      solve_banded_system(*s, c.nx, c.ny, c.nz);
      const std::vector<float> band = solution(*s);
      ASSERT_TRUE(solve_iterative_system(*s, c.nx, c.ny, c.nz));
      EXPECT_GE(s->transport_arrays.iterations, 1);
      const std::vector<float> iterative = solution(*s);
      double largest = 0;
      for (std::size_t m = 0; m < band.size(); ++m)
        largest = std::max(largest, std::fabs(exact[m]));
      ASSERT_GT(largest, 1.0);
      for (std::size_t m = 0; m < band.size(); ++m) {
        // The iterated solution is the exact one rounded.
        const float rounded = float(exact[m]);
        EXPECT_LE(std::fabs(iterative[m] - exact[m]),
                  std::fabs(std::nextafter(rounded, 2 * rounded) - rounded) + 1e-10 * largest)
            << "unknown " << m + 1;
        EXPECT_NEAR(iterative[m], band[m], c.band_error * largest) << "unknown " << m + 1;
      }
    }
  }
}

// Chemotaxis up steep nutrient gradients over long steps, on which BiCGSTAB's recurrences
// broke down or ran out of iterations on 3-D grids of the examples' CHEMO, and the thin grids on
// which a residual target relative to |b| alone was below the round-off of a double's products:
// the restarted GMRES reaches its backward-error target, without the band, on each. The target
// is a double's, the same in both precisions of the reals, so the float build's rows show what
// the double build's iteration reaches.
TEST(IterativeSolve, ReachesItsTargetOnChemotaxisAndThinGrids) {
  struct Case {
    int nx, ny, nz;
    float flux, chemo, delt;
  };
  const Case cases[] = {{6, 4, 4, 2.0f, 0.015f, 10.0f},
                        {5, 5, 3, 4.0f, 0.2f, 30.0f},
                        {1, 5, 1, 1.0f, 0.2f, 1.0f},
                        {1, 200, 3, 1.0f, 0.2f, 1.0f}};
  for (const Case& c : cases) {
    for (int component = 1; component <= 2; ++component) {
      SCOPED_TRACE(std::to_string(c.nx) + "x" + std::to_string(c.ny) + "x" + std::to_string(c.nz) +
                   (component == 1 ? " nutrient" : " microbe"));
      auto s = make_grid(c.nx, c.ny, c.nz);
      stir(*s, c.flux);
      s->CHEMO = c.chemo;
      s->DELT = c.delt;
      // Nutrient rising tenfold along the grid: the microbes are drawn up its gradient.
      for (int i = 1; i <= c.nx; ++i)
        for (int j = 1; j <= c.ny; ++j)
          for (int k = 1; k <= c.nz; ++k) s->CNUT(i, j, k) = float(1 + (i + j + k) % 10);
      if (component == 2) build_transport_equations(*s, 1);
      build_transport_equations(*s, component);
      solve_banded_system(*s, c.nx, c.ny, c.nz);
      const std::vector<float> band = solution(*s);
      TransportArrays& w = s->transport_arrays;
      solve_transport_system(*s, c.nx, c.ny, c.nz);
      EXPECT_EQ(w.band_fallbacks, 0);
      EXPECT_LE(w.iterations, 40);
      const std::vector<float> iterative = solution(*s);
      double largest = 0;
      for (float b : band) largest = std::max(largest, double(std::fabs(b)));
      for (std::size_t m = 0; m < band.size(); ++m)
        EXPECT_NEAR(iterative[m], band[m], 1e-4 * largest) << "unknown " << m + 1;
    }
  }
}

// A 1 x 2 x 3 system whose incomplete factorisation meets a zero pivot in the last unknown
// while the band's pivots are 1, 1/2, 1, -1/2, 19/2 and 55/38.
void set_breakdown_system(Domain& s) {
  TransportArrays& w = s.transport_arrays;
  const float diagonal[2][3] = {{1.0f, 1.0f, 2.0f}, {1.0f, 2.5f, 1.5f}};
  for (int j = 1; j <= 2; ++j)
    for (int k = 1; k <= 3; ++k) {
      w.MW(1, j, k) = w.ME(1, j, k) = 0.0f;
      w.MD(1, j, k) = diagonal[j - 1][k - 1];
      w.MB(1, j, k) = k < 3 ? 0.5f : 0.0f;
      w.MT(1, j, k) = k > 1 ? 1.0f : 0.0f;
      w.MN(1, j, k) = j == 1 ? 0.5f : 0.0f;
      w.MS(1, j, k) = j == 2 ? 1.0f : 0.0f;
      w.MR(1, j, k) = float(j + k);
    }
}

TEST(IterativeSolve, TheBandTakesOverWhenTheIterationFails) {
  struct Case {
    const char* what;
    int nx, ny, nz;
  };
  const Case cases[] = {{"not converged within the limit", 4, 3, 3},
                        {"zero pivot of the incomplete factorisation", 1, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = make_grid(c.nx, c.ny, c.nz);
    TransportArrays& w = s->transport_arrays;
    if (c.nx == 1) {
      set_breakdown_system(*s);
    } else {
      stir(*s);
      build_transport_equations(*s, 1);
      w.iteration_limit = 1;
    }
    const auto exact = dense_solve(assemble_dense(*s));
    std::fill(w.MX.v.begin(), w.MX.v.end(), -7.0f);
    EXPECT_FALSE(solve_iterative_system(*s, c.nx, c.ny, c.nz));
    EXPECT_EQ(solution(*s), std::vector<float>(std::size_t(c.nx * c.ny * c.nz), -7.0f))
        << "a failed iteration leaves MX alone";

    solve_banded_system(*s, c.nx, c.ny, c.nz);
    const std::vector<float> band = solution(*s);
    std::fill(w.MX.v.begin(), w.MX.v.end(), -7.0f);
    solve_transport_system(*s, c.nx, c.ny, c.nz);
    EXPECT_EQ(solution(*s), band);
    EXPECT_EQ(w.band_fallbacks, 1);
    for (std::size_t m = 0; m < band.size(); ++m)
      EXPECT_NEAR(band[m], exact[m], 1e-5 * (1.0 + std::fabs(exact[m])));
  }
}

// A system that neither solve can take ends the run with the band's zero-pivot message.
TEST(IterativeSolve, ZeroPivotOfBothSolvesEndsTheRun) {
  auto s = make_grid(1, 2, 3);
  s->N = 12;
  set_breakdown_system(*s);
  s->transport_arrays.MD(1, 1, 2) = 0.5f;  // the band's second pivot is then zero
  try {
    solve_transport_system(*s, 1, 2, 3);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_STREQ(e.what(), "step 12: zero pivot in block (1,1,2) in the microbial transport solve");
  }
}

// Grids within a half-bandwidth of 4 keep the band: no iterative storage, and the same bits.
TEST(IterativeSolve, NarrowBandsKeepTheBandElimination) {
  auto s = make_grid(6, 2, 2);
  stir(*s);
  build_transport_equations(*s, 1);
  EXPECT_FALSE(solve_iterative_system(*s, 6, 2, 2));
  solve_banded_system(*s, 6, 2, 2);
  const std::vector<float> band = solution(*s);
  solve_transport_system(*s, 6, 2, 2);
  EXPECT_EQ(solution(*s), band);
  EXPECT_EQ(s->transport_arrays.band_fallbacks, 0);
}

}  // namespace
}  // namespace quelm
