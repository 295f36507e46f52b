// LSOR: the line solve, convergence, the OMEGA re-estimate, the iteration limit, the messages.
#include <gtest/gtest.h>

#include <cmath>

#include "pressure_fixture.h"

namespace quelm {
namespace {

using pressure_test::capture_report;

// The line solve of the iterations: the elimination, then the substitutions.
int solve_line(int n, const float* a, const float* d, const float* c, const float* r, float* x) {
  float w[5], q[5];
  const int pivot = factor_tridiagonal(n, a, d, c, w, q);
  if (pivot == 0) solve_factored_tridiagonal(n, a, w, q, r, x);
  return pivot;
}

TEST(Tridiagonal, KnownSolutionAndOneRow) {
  // 4 x1 + x2 = 6; x1 + 4 x2 + x3 = 12; x2 + 4 x3 = 14 has x = (1, 2, 3).
  const float a[] = {99.0f, 1.0f, 1.0f}, d[] = {4.0f, 4.0f, 4.0f}, c[] = {1.0f, 1.0f, 99.0f};
  const float r[] = {6.0f, 12.0f, 14.0f};
  float x[3] = {};
  ASSERT_EQ(solve_line(3, a, d, c, r, x), 0);
  EXPECT_FLOAT_EQ(x[0], 1.0f);
  EXPECT_FLOAT_EQ(x[1], 2.0f);
  EXPECT_FLOAT_EQ(x[2], 3.0f);
  const float d1[] = {-4.0f}, r1[] = {10.0f};
  ASSERT_EQ(solve_line(1, a, d1, c, r1, x), 0);
  EXPECT_EQ(x[0], -2.5f);
}

// The elimination kept from a solve's first iteration solves the later iterations' right-hand
// sides: the substitutions leave it as it was, so each solution is, bit for bit, that of an
// elimination formed afresh, and it satisfies the line's equations.
TEST(Tridiagonal, OneEliminationServesEveryRightHandSide) {
  const float a[] = {0.0f, 1.3f, -0.7f, 2.1f, 0.4f}, d[] = {-5.1f, -4.3f, -6.7f, -3.9f, -4.4f};
  const float c[] = {1.1f, 0.9f, 1.7f, -0.3f, 0.0f};
  float w[5], q[5];
  ASSERT_EQ(factor_tridiagonal(5, a, d, c, w, q), 0);
  for (const float scale : {1.0f, -3.7f, 1234.5f}) {
    const float r[] = {scale * 1.0f, scale * -2.5f, scale * 0.3f, scale * 7.0f, scale * -1.1f};
    float kept[5], fresh[5];
    solve_factored_tridiagonal(5, a, w, q, r, kept);
    ASSERT_EQ(solve_line(5, a, d, c, r, fresh), 0);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(kept[i], fresh[i]) << scale << " " << i;
      double lhs = double(d[i]) * double(kept[i]);
      if (i > 0) lhs += double(a[i]) * double(kept[i - 1]);
      if (i < 4) lhs += double(c[i]) * double(kept[i + 1]);
      EXPECT_NEAR(lhs, double(r[i]), 1e-5 * std::fabs(double(scale))) << scale << " " << i;
    }
  }
}

TEST(Tridiagonal, ZeroPivotIsReportedByRow) {
  const float a[] = {0.0f, 1.0f, 1.0f}, c[] = {1.0f, 1.0f, 0.0f};
  float w[3], q[3];
  const float first[] = {0.0f, 4.0f, 4.0f};
  EXPECT_EQ(factor_tridiagonal(3, a, first, c, w, q), 1);
  const float second[] = {1.0f, 1.0f, 4.0f};  // W(2) = 1 - 1 x 1
  EXPECT_EQ(factor_tridiagonal(3, a, second, c, w, q), 2);
}

// One x-line of three blocks whose exact pressures are 1000, 1010, 1020.
Domain one_line(float omega, float tol, float tol1, int mitr) {
  Domain s;
  pressure_test::fill_tiny_fluids(s, 3, 1);
  const float p[] = {1000.0f, 1010.0f, 1020.0f};
  for (int i = 1; i <= 3; ++i) {
    s.AW(i, 1, 1) = i > 1 ? 2.0f : 0.0f;
    s.AE(i, 1, 1) = i < 3 ? 2.0f : 0.0f;
    s.E(i, 1, 1) = -5.0f;
    s.P(i, 1, 1) = 900.0f;
  }
  for (int i = 1; i <= 3; ++i)
    s.B(i, 1, 1) =
        (i > 1 ? 2.0f * p[i - 2] : 0.0f) - 5.0f * p[i - 1] + (i < 3 ? 2.0f * p[i] : 0.0f);
  s.OMEGA = omega;
  s.TOL = tol;
  s.TOL1 = tol1;
  s.MITR = mitr;
  return s;
}

TEST(Lsor, OneLineWithUnitOmegaConvergesInTwoIterations) {
  // TOL1 wide enough that the second iteration's ratio of zero would enter the estimate.
  Domain s = one_line(1.0f, 0.0f, 1.0e6f, 10);
  const LsorOutcome out = solve_pressure_lsor(s, 4);
  EXPECT_TRUE(out.converged);
  EXPECT_EQ(out.iterations, 2);
  EXPECT_EQ(out.dmax, 0.0f);
  EXPECT_EQ(out.theta, 0.0f);
  // First iteration: THETA = DMAX = 120, RHO1 = 120 >= 1 leaves OMEGA alone; the zero ratio of
  // the second iteration keeps RHO1.
  EXPECT_NEAR(out.rho1, 120.0f, 1e-3);
  EXPECT_EQ(s.OMEGA, 1.0f);
  EXPECT_FLOAT_EQ(s.P(1, 1, 1), 1000.0f);
  EXPECT_FLOAT_EQ(s.P(2, 1, 1), 1010.0f);
  EXPECT_FLOAT_EQ(s.P(3, 1, 1), 1020.0f);

  s.listings.lsor_interval = 1;
  s.listings.next_lsor = 4;
  const std::string text =
      capture_report([&](recordio::OutputUnit& r) { write_lsor_message(s, out, 4, r); });
  // The message shows finite values only.
  EXPECT_EQ(
      text.rfind(
          "    CONVERGENCE(LSOR)  HAS BEEN REACHED AFTER   2 ITERATIONS     OMEGA =  1.000\r\n"
          "    DMAX =    .000000     THETA =    .000000     RHO1 = 120.0000",
          0),
      0u)
      << text;
}

TEST(Lsor, TwoLayersSeeEachOther) {
  // Two single-block layers: -3 P1 + P2 = -2000, P1 - 3 P2 = -2000 gives P = 1000 in both.
  Domain s;
  pressure_test::fill_tiny_fluids(s, 1, 2);
  for (int k = 1; k <= 2; ++k) {
    s.E(1, 1, k) = -3.0f;
    s.B(1, 1, k) = -2000.0f;
    s.P(1, 1, k) = 0.0f;
  }
  s.AB(1, 1, 1) = 1.0f;
  s.AT(1, 1, 2) = 1.0f;
  s.OMEGA = 1.0f;
  s.TOL = 1.0e-3f;
  s.MITR = 100;
  const LsorOutcome out = solve_pressure_lsor(s, 1);
  EXPECT_TRUE(out.converged);
  EXPECT_GT(out.iterations, 2);
  EXPECT_NEAR(s.P(1, 1, 1), 1000.0f, 2e-3);
  EXPECT_NEAR(s.P(1, 1, 2), 1000.0f, 2e-3);
}

// A 3 x 4 x 3 block of lines coupled in y and z: the x-line sweeps reach the pressures whose
// seven-point equations the right-hand side was made from.
TEST(Lsor, LinesCoupledAlongYAndZReachTheSolution) {
  Domain s;
  size_state(s, 3, 4, 3);
  s.NX = 3;
  s.NY = 4;
  s.NZ = 3;
  auto exact = [](int i, int j, int k) { return float(1000 + 10 * i + 3 * j * j + 20 * k); };
  for (int k = 1; k <= 3; ++k)
    for (int j = 1; j <= 4; ++j)
      for (int i = 1; i <= 3; ++i) {
        s.AW(i, j, k) = i > 1 ? 2.0f : 0.0f;
        s.AE(i, j, k) = i < 3 ? 2.0f : 0.0f;
        s.AS(i, j, k) = j > 1 ? 1.5f : 0.0f;
        s.AN(i, j, k) = j < 4 ? 1.5f : 0.0f;
        s.AT(i, j, k) = k > 1 ? 1.0f : 0.0f;
        s.AB(i, j, k) = k < 3 ? 1.0f : 0.0f;
        s.E(i, j, k) = -(s.AW(i, j, k) + s.AE(i, j, k) + s.AS(i, j, k) + s.AN(i, j, k) +
                         s.AT(i, j, k) + s.AB(i, j, k) + 0.5f);
        s.P(i, j, k) = 1000.0f;
      }
  for (int k = 1; k <= 3; ++k)
    for (int j = 1; j <= 4; ++j)
      for (int i = 1; i <= 3; ++i) {
        double b = double(s.E(i, j, k)) * double(exact(i, j, k));
        if (i > 1) b += 2.0 * double(exact(i - 1, j, k));
        if (i < 3) b += 2.0 * double(exact(i + 1, j, k));
        if (j > 1) b += 1.5 * double(exact(i, j - 1, k));
        if (j < 4) b += 1.5 * double(exact(i, j + 1, k));
        if (k > 1) b += double(exact(i, j, k - 1));
        if (k < 3) b += double(exact(i, j, k + 1));
        s.B(i, j, k) = float(b);
      }
  s.OMEGA = 1.2f;
  s.TOL = 1.0e-3f;
  s.TOL1 = 0.0f;
  s.MITR = 500;
  const LsorOutcome out = solve_pressure_lsor(s, 1);
  ASSERT_TRUE(out.converged);
  for (int k = 1; k <= 3; ++k)
    for (int j = 1; j <= 4; ++j)
      for (int i = 1; i <= 3; ++i)
        EXPECT_NEAR(s.P(i, j, k), exact(i, j, k), 0.05) << i << "," << j << "," << k;
}

TEST(Lsor, OmegaReestimatedOnTheFirstIterationAndCarriedOver) {
  // One block 0.5 psi from its solution: THETA = DMAX = 0.5 is within TOL1 at once, and
  // RHO1 = (THETA + OMEGA - 1)^2 / (OMEGA^2 THETA) = 0.5 with OMEGA = 1.
  Domain s;
  pressure_test::fill_tiny_fluids(s, 1, 1);
  s.E(1, 1, 1) = -1.0f;
  s.B(1, 1, 1) = -1000.0f;
  s.P(1, 1, 1) = 999.5f;
  s.OMEGA = 1.0f;
  s.TOL = 1.0e-3f;
  s.TOL1 = 1.0f;
  s.MITR = 1;
  const LsorOutcome out = solve_pressure_lsor(s, 1);
  EXPECT_FALSE(out.converged);
  EXPECT_EQ(out.theta, 0.5f);
  EXPECT_EQ(out.rho1, 0.5f);
  EXPECT_EQ(s.OMEGA, static_cast<float>(2.0 / (std::sqrt(0.5) + 1.0)));
  EXPECT_EQ(s.P(1, 1, 1), 1000.0f);

  // Without TOL1 the factor stays as given.
  s.P(1, 1, 1) = 999.5f;
  s.OMEGA = 1.0f;
  s.TOL1 = 0.0f;
  solve_pressure_lsor(s, 1);
  EXPECT_EQ(s.OMEGA, 1.0f);
}

TEST(Lsor, DmaxEqualToTolConverges) {
  Domain s;
  pressure_test::fill_tiny_fluids(s, 1, 1);
  s.E(1, 1, 1) = -1.0f;
  s.B(1, 1, 1) = -1000.0f;
  s.P(1, 1, 1) = 999.5f;
  s.OMEGA = 1.0f;
  s.TOL = 0.5f;
  s.MITR = 5;
  const LsorOutcome out = solve_pressure_lsor(s, 1);
  EXPECT_TRUE(out.converged);
  EXPECT_EQ(out.iterations, 1);
}

TEST(Lsor, NoIterationAllowedReportsTheStartingState) {
  Domain s = one_line(1.2f, 0.001f, 0.0f, 0);
  const LsorOutcome out = solve_pressure_lsor(s, 3);
  EXPECT_FALSE(out.converged);
  EXPECT_EQ(out.iterations, 0);
  EXPECT_EQ(out.dmax, 1.0f);
  EXPECT_EQ(s.P(2, 1, 1), 900.0f);
  // The not-converged message is written on any step, message step or not.
  const std::string text =
      capture_report([&](recordio::OutputUnit& r) { write_lsor_message(s, out, 3, r); });
  EXPECT_EQ(text,
            "              CONVERGENCE(LSOR)  WAS NOT REACHED IN     0 ITERATIONS\r\n"
            "              TOL =   .0010000          DMAX =       1.0000000\r\n");
}

TEST(Lsor, ConvergedMessageOnlyOnMessageSteps) {
  Domain s;
  LsorOutcome out;
  out.converged = true;
  out.iterations = 3;
  struct Case {
    int interval, next, n;
    bool written;
  };
  for (const Case& c : {Case{5, 5, 5, true}, Case{5, 10, 5, false}, Case{0, 0, 5, false}}) {
    s.listings.lsor_interval = c.interval;
    s.listings.next_lsor = c.next;
    const std::string text =
        capture_report([&](recordio::OutputUnit& r) { write_lsor_message(s, out, c.n, r); });
    EXPECT_EQ(!text.empty(), c.written) << c.interval << " " << c.next << " " << c.n;
  }
}

TEST(Lsor, ZeroPivotNamesTheStepAndBlock) {
  Domain s = one_line(1.0f, 0.0f, 0.0f, 10);
  s.E(1, 1, 1) = 2.0f;
  s.E(2, 1, 1) = 2.0f;  // W(2) = 2 - 2 x (2 / 2) = 0
  try {
    solve_pressure_lsor(s, 12);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_STREQ(e.what(), "step 12: zero pivot in the pressure line solve at block (2,1,1)");
  }
}

}  // namespace
}  // namespace quelm
