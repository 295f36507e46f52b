// The pressure solve by x-z slices on grids of more than one row or two layers: the answer
// against a known solution on anisotropic grids, one exact iteration on one row, the zero
// pivot, and the x lines kept on the grids of one row and at most two layers.
#include <gtest/gtest.h>

#include <cmath>

#include "pressure_fixture.h"

namespace quelm {
namespace {

using pressure_test::capture_report;

struct Grid {
  int nx, ny, nz;
};

// Seven-point equations on an nx x ny x nz grid with the vertical coupling `tz` times the
// horizontal one and the accumulation term `storage`, whose exact pressures are `exact`; P
// starts at 1000 psi everywhere.
double exact(int i, int j, int k) {
  return 1000.0 + 7.0 * i - 3.0 * j * j + 11.0 * k + 0.5 * i * k;
}

void fill_equations(Domain& s, Grid g, float tz, float storage = 0.5f) {
  size_state(s, g.nx, g.ny, g.nz);
  s.NX = g.nx;
  s.NY = g.ny;
  s.NZ = g.nz;
  for (int k = 1; k <= g.nz; ++k)
    for (int j = 1; j <= g.ny; ++j)
      for (int i = 1; i <= g.nx; ++i) {
        s.AW(i, j, k) = i > 1 ? 1.0f + 0.1f * i : 0.0f;
        s.AE(i, j, k) = i < g.nx ? 1.1f + 0.1f * i : 0.0f;
        s.AS(i, j, k) = j > 1 ? 0.8f : 0.0f;
        s.AN(i, j, k) = j < g.ny ? 0.8f : 0.0f;
        s.AT(i, j, k) = k > 1 ? tz * (1.0f + 0.2f * k) : 0.0f;
        s.AB(i, j, k) = k < g.nz ? tz * (1.2f + 0.2f * k) : 0.0f;
        s.E(i, j, k) = -(s.AW(i, j, k) + s.AE(i, j, k) + s.AS(i, j, k) + s.AN(i, j, k) +
                         s.AT(i, j, k) + s.AB(i, j, k) + storage);
        s.P(i, j, k) = 1000.0f;
      }
  for (int k = 1; k <= g.nz; ++k)
    for (int j = 1; j <= g.ny; ++j)
      for (int i = 1; i <= g.nx; ++i) {
        double b = double(s.E(i, j, k)) * exact(i, j, k);
        if (i > 1) b += double(s.AW(i, j, k)) * exact(i - 1, j, k);
        if (i < g.nx) b += double(s.AE(i, j, k)) * exact(i + 1, j, k);
        if (j > 1) b += double(s.AS(i, j, k)) * exact(i, j - 1, k);
        if (j < g.ny) b += double(s.AN(i, j, k)) * exact(i, j + 1, k);
        if (k > 1) b += double(s.AT(i, j, k)) * exact(i, j, k - 1);
        if (k < g.nz) b += double(s.AB(i, j, k)) * exact(i, j, k + 1);
        s.B(i, j, k) = float(b);
      }
  s.TOL = 1.0e-4f;
  s.TOL1 = 0.0f;
  s.MITR = 200;
}

// Largest |B - A P| / |E| over the grid, psi.
double largest_residual(const Domain& s) {
  double largest = 0;
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) {
        double r = double(s.B(i, j, k)) - double(s.E(i, j, k)) * double(s.P(i, j, k));
        if (i > 1) r -= double(s.AW(i, j, k)) * double(s.P(i - 1, j, k));
        if (i < s.NX) r -= double(s.AE(i, j, k)) * double(s.P(i + 1, j, k));
        if (j > 1) r -= double(s.AS(i, j, k)) * double(s.P(i, j - 1, k));
        if (j < s.NY) r -= double(s.AN(i, j, k)) * double(s.P(i, j + 1, k));
        if (k > 1) r -= double(s.AT(i, j, k)) * double(s.P(i, j, k - 1));
        if (k < s.NZ) r -= double(s.AB(i, j, k)) * double(s.P(i, j, k + 1));
        largest = std::fmax(largest, std::fabs(r / double(s.E(i, j, k))));
      }
  return largest;
}

// The float pressures near 1000 psi are 6.1e-5 psi apart: the answers are within a few steps.
constexpr double kRoundOff = 5.0e-4;

TEST(SliceSolve, OneRowIsSolvedExactlyInOneIteration) {
  for (const Grid g : {Grid{6, 1, 4}, Grid{1, 1, 3}, Grid{12, 1, 9}}) {
    for (const float tz : {1.0f, 100.0f}) {
      SCOPED_TRACE(::testing::Message() << g.nx << "x" << g.ny << "x" << g.nz << " tz " << tz);
      Domain s;
      fill_equations(s, g, tz, 0.001f);  // nearly closed: the x lines would crawl
      s.OMEGA = 1.7f;                    // a relaxed exact solve would miss the answer
      s.TOL1 = 0.05f;
      const LsorOutcome out = solve_pressure_lsor(s, 1);
      EXPECT_TRUE(out.converged);
      EXPECT_EQ(out.iterations, 1);
      EXPECT_EQ(out.theta, 0.0f);
      EXPECT_EQ(out.rho1, 0.0f);
      EXPECT_EQ(s.OMEGA, 1.7f);
      EXPECT_LT(largest_residual(s), kRoundOff);
      EXPECT_FLOAT_EQ(out.dmax, float(largest_residual(s)));
      for (int k = 1; k <= g.nz; ++k)
        for (int i = 1; i <= g.nx; ++i) EXPECT_NEAR(s.P(i, 1, k), exact(i, 1, k), 0.01);
    }
  }
}

// Several rows: the slices are relaxed until DMAX is within TOL, with OMEGA fixed or
// re-estimated; strong vertical coupling costs no more iterations, as each slice holds its
// columns whole.
TEST(SliceSolve, SeveralRowsReachTheSolution) {
  for (const Grid g : {Grid{4, 3, 3}, Grid{5, 4, 1}, Grid{3, 6, 5}}) {
    for (const float tz : {1.0f, 100.0f}) {
      for (const float tol1 : {0.0f, 0.05f}) {
        SCOPED_TRACE(::testing::Message()
                     << g.nx << "x" << g.ny << "x" << g.nz << " tz " << tz << " tol1 " << tol1);
        Domain s;
        fill_equations(s, g, tz);
        s.OMEGA = 1.2f;
        s.TOL1 = tol1;
        const LsorOutcome out = solve_pressure_lsor(s, 1);
        ASSERT_TRUE(out.converged) << out.iterations << " " << out.dmax;
        EXPECT_LE(out.dmax, s.TOL);
        EXPECT_LE(out.iterations, 20);
        EXPECT_LT(largest_residual(s), kRoundOff);
        for (int k = 1; k <= g.nz; ++k)
          for (int j = 1; j <= g.ny; ++j)
            for (int i = 1; i <= g.nx; ++i) EXPECT_NEAR(s.P(i, j, k), exact(i, j, k), 0.01);
      }
    }
  }
}

// The converged message of an exact solve on one row: one iteration, the OMEGA given, the
// residual as DMAX and no convergence ratio.
TEST(SliceSolve, MessageOfTheExactSolve) {
  Domain s;
  fill_equations(s, Grid{6, 1, 4}, 10.0f);
  s.OMEGA = 1.5f;
  LsorOutcome out = solve_pressure_lsor(s, 5);
  s.listings.lsor_interval = 5;
  s.listings.next_lsor = 5;
  out.dmax = 0.000125f;  // the residual itself is round-off: fix it for the text
  const std::string text =
      capture_report([&](recordio::OutputUnit& r) { write_lsor_message(s, out, 5, r); });
  EXPECT_EQ(
      text.rfind(
          "    CONVERGENCE(LSOR)  HAS BEEN REACHED AFTER   1 ITERATIONS     OMEGA =  1.500\r\n"
          "    DMAX =    .000125     THETA =    .000000     RHO1 =    .000000",
          0),
      0u)
      << text;
}

TEST(SliceSolve, NoIterationAllowedKeepsTheStartingPressures) {
  for (const Grid g : {Grid{6, 1, 4}, Grid{4, 3, 3}}) {
    Domain s;
    fill_equations(s, g, 10.0f);
    s.OMEGA = 1.0f;
    s.MITR = 0;
    const LsorOutcome out = solve_pressure_lsor(s, 2);
    EXPECT_FALSE(out.converged);
    EXPECT_EQ(out.iterations, 0);
    EXPECT_EQ(out.dmax, 1.0f);
    EXPECT_EQ(s.P(2, 1, 2), 1000.0f);
  }
}

TEST(SliceSolve, ZeroPivotNamesTheStepAndBlock) {
  // In slice J = 2 the second row, block (1,2,2), eliminates to 1 - 1 x 1 / 1 = 0.
  Domain s;
  fill_equations(s, Grid{2, 2, 3}, 1.0f);
  s.OMEGA = 1.0f;
  s.AE(1, 2, 1) = s.AW(2, 2, 1) = s.AE(1, 2, 2) = s.AW(2, 2, 2) = 0.0f;
  s.E(1, 2, 1) = s.AB(1, 2, 1) = s.AT(1, 2, 2) = s.E(1, 2, 2) = 1.0f;
  try {
    solve_pressure_lsor(s, 7);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_STREQ(e.what(), "step 7: zero pivot in the pressure slice solve at block (1,2,2)");
  }
}

// One column of coupled layers: with two layers (within one row and two layers) the x lines
// relax the layers against each other over several iterations; with three the slice is solved
// exactly in one.
TEST(SliceSolve, OneRowOfAtMostTwoLayersKeepsTheXLines) {
  for (const int nz : {2, 3}) {
    Domain s;
    fill_equations(s, Grid{1, 1, nz}, 1.0f);
    s.OMEGA = 1.0f;
    const LsorOutcome out = solve_pressure_lsor(s, 1);
    ASSERT_TRUE(out.converged) << nz << " " << out.dmax;
    if (nz == 2)
      EXPECT_GT(out.iterations, 2);
    else
      EXPECT_EQ(out.iterations, 1);
  }
}

}  // namespace
}  // namespace quelm
