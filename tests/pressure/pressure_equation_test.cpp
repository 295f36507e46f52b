// Pressure-equation assembly: face products, per-phase upstream choice, gravity, the diagonal
// and right-hand side, and the listings.
#include <gtest/gtest.h>

#include "pressure_fixture.h"

namespace quelm {
namespace {

using pressure_test::capture_report;
using pressure_test::fill_tiny_fluids;

// Two blocks side by side, the east one at the higher pressure and the lower oil saturation.
Domain two_columns() {
  Domain s;
  fill_tiny_fluids(s, 2, 1);
  s.TX(2, 1, 1) = 10.0f;
  s.P(2, 1, 1) = 1100.0f;
  s.SO(2, 1, 1) = 0.4f;
  s.SW(2, 1, 1) = 0.5f;
  return s;
}

TEST(PressureEquation, FaceProductsAndCoefficientsOfTwoColumns) {
  Domain s = two_columns();
  assemble_pressure_equation(s, 1.0f, s.GRAV);
  // Flow runs from block 2 into block 1 in every phase: both sides take block 2's saturations.
  // lambda_o = 0.4 x 4 / (2 x 2); lambda_w = 0.5 x 4 / (2 x 1); lambda_g = 0.1 x 4 / (0.01 x 0.04)
  EXPECT_FLOAT_EQ(s.TLOE(1, 1, 1), 4.0f);
  EXPECT_FLOAT_EQ(s.TLOW(2, 1, 1), 4.0f);
  EXPECT_FLOAT_EQ(s.TLWE(1, 1, 1), 10.0f);
  EXPECT_FLOAT_EQ(s.TLWW(2, 1, 1), 10.0f);
  // A = Tlw x BWB + Tlo x BOB + Tlg x BGB = 10 + 4 + 10000 x 0.005 (equal solution ratios).
  EXPECT_FLOAT_EQ(s.AE(1, 1, 1), 64.0f);
  EXPECT_FLOAT_EQ(s.AW(2, 1, 1), 64.0f);
  for (Grid Domain::*absent : {&Domain::AW, &Domain::AS, &Domain::AN, &Domain::AT, &Domain::AB})
    EXPECT_EQ((s.*absent)(1, 1, 1), 0.0f);
  EXPECT_EQ(s.AE(2, 1, 1), 0.0f);
  EXPECT_EQ(s.TLOW(1, 1, 1), 0.0f);
  // No gravity, no capillarity: no explicit inflow.
  EXPECT_EQ(s.GO(1, 1, 1), 0.0f);
  EXPECT_EQ(s.GW(2, 1, 1), 0.0f);

  // Reverse the pressures: now block 1 is upstream and both sides take its saturations.
  s.P(1, 1, 1) = 1200.0f;
  assemble_pressure_equation(s, 1.0f, s.GRAV);
  EXPECT_FLOAT_EQ(s.TLOE(1, 1, 1), 6.0f);  // SO = 0.6
  EXPECT_FLOAT_EQ(s.TLOW(2, 1, 1), 6.0f);
  EXPECT_FLOAT_EQ(s.TLWE(1, 1, 1), 6.0f);  // SW = 0.3
}

// The two blocks of two_columns laid along y instead: the south and north coefficients and face
// products take the values of the west and east ones.
TEST(PressureEquation, RowNeighboursAlongY) {
  Domain s;
  size_state(s, 1, 2, 1);
  fill_tiny_fluids(s, 1, 1);
  s.NY = 2;
  for (Grid* g : {&s.P, &s.PBUB, &s.SO, &s.SW, &s.SG, &s.BOB, &s.BWB, &s.BGB, &s.ELEV})
    (*g)(1, 2, 1) = (*g)(1, 1, 1);
  s.TY(1, 2, 1) = 10.0f;
  s.P(1, 2, 1) = 1100.0f;
  s.SO(1, 2, 1) = 0.4f;
  s.SW(1, 2, 1) = 0.5f;
  assemble_pressure_equation(s, 1.0f, s.GRAV);
  EXPECT_FLOAT_EQ(s.TLON(1, 1, 1), 4.0f);
  EXPECT_FLOAT_EQ(s.TLOS(1, 2, 1), 4.0f);
  EXPECT_FLOAT_EQ(s.TLWN(1, 1, 1), 10.0f);
  EXPECT_FLOAT_EQ(s.TLWS(1, 2, 1), 10.0f);
  EXPECT_FLOAT_EQ(s.AN(1, 1, 1), 64.0f);
  EXPECT_FLOAT_EQ(s.AS(1, 2, 1), 64.0f);
  for (Grid Domain::*absent : {&Domain::AW, &Domain::AE, &Domain::AS, &Domain::AT, &Domain::AB})
    EXPECT_EQ((s.*absent)(1, 1, 1), 0.0f);
  EXPECT_EQ(s.AN(1, 2, 1), 0.0f);
  EXPECT_FLOAT_EQ(s.E(1, 1, 1), s.E(1, 2, 1));
}

TEST(PressureEquation, ZeroPotentialDifferenceTakesTheNeighbourOnEachSide) {
  Domain s = two_columns();
  s.P(2, 1, 1) = 1000.0f;  // equal pressures, no gravity, no capillarity
  assemble_pressure_equation(s, 1.0f, s.GRAV);
  EXPECT_FLOAT_EQ(s.TLOE(1, 1, 1), 4.0f);  // block 1 sees block 2's SO = 0.4
  EXPECT_FLOAT_EQ(s.TLOW(2, 1, 1), 6.0f);  // block 2 sees block 1's SO = 0.6
  EXPECT_FLOAT_EQ(s.TLWE(1, 1, 1), 10.0f);
  EXPECT_FLOAT_EQ(s.TLWW(2, 1, 1), 6.0f);
}

TEST(PressureEquation, CapillaryHeadDecidesTheWaterUpstream) {
  Domain s = two_columns();
  s.P(2, 1, 1) = 1000.0f;
  s.rockfluid.PCOW = {20.0f, 0.0f};  // PCOW = 20 (1 - SW): 14 in block 1, 10 in block 2
  assemble_pressure_equation(s, 1.0f, s.GRAV);
  // Block 1: HW = PCOW(1) - PCOW(2) = 4 > 0, water comes from block 2 (SW 0.5).
  EXPECT_FLOAT_EQ(s.TLWE(1, 1, 1), 10.0f);
  // Block 2: HW = -4, water leaves it: its own SW.
  EXPECT_FLOAT_EQ(s.TLWW(2, 1, 1), 10.0f);
  EXPECT_FLOAT_EQ(s.GW(1, 1, 1), 40.0f);
  EXPECT_FLOAT_EQ(s.GW(2, 1, 1), -40.0f);
  EXPECT_EQ(s.GO(1, 1, 1), 0.0f);
}

TEST(PressureEquation, GravityMakesTheUpperBlockUpstream) {
  Domain s;
  fill_tiny_fluids(s, 1, 2);
  s.ELEV(1, 1, 2) = 110.0f;
  s.TZ(1, 1, 2) = 10.0f;
  s.SO(1, 1, 2) = 0.4f;  // the lower block holds less oil, more water and gas
  s.SW(1, 1, 2) = 0.4f;
  s.SG(1, 1, 2) = 0.2f;
  assemble_pressure_equation(s, 1.0f, s.GRAV);
  // Both sides of the face use the upper block's saturations for every phase.
  EXPECT_FLOAT_EQ(s.TLOB(1, 1, 1), 6.0f);
  EXPECT_FLOAT_EQ(s.TLOT(1, 1, 2), 6.0f);
  EXPECT_FLOAT_EQ(s.TLWB(1, 1, 1), 6.0f);
  EXPECT_FLOAT_EQ(s.TLWT(1, 1, 2), 6.0f);
  // HO = (rho_o + rho_o) x 10 x GRAV with rho_o = 0.05 x 0.1 + 50, seen from the lower block.
  const double ho = 2.0 * (0.05 * 0.1 + 50.0) * 10.0 * 0.0034722222;
  EXPECT_NEAR(s.GO(1, 1, 2), 6.0 * ho, 1e-4);
  EXPECT_NEAR(s.GO(1, 1, 1), -6.0 * ho, 1e-4);
  // Gas: free gas head plus the oil's solution gas (RSOf = 0.1), no water solution gas.
  const double hg = 2.0 * (0.05 / 0.005) * 10.0 * 0.0034722222;
  EXPECT_NEAR(s.GG(1, 1, 2), 10.0 * (0.1 * 4 / (0.01 * 0.04)) * hg + 0.1 * 6.0 * ho, 1e-2);
  EXPECT_EQ(s.AW(1, 1, 1), 0.0f);
  EXPECT_EQ(s.AE(1, 1, 2), 0.0f);
}

TEST(PressureEquation, SingleBlockHasOnlyAccumulationAndSources) {
  Domain s;
  fill_tiny_fluids(s, 1, 1);
  // Boundary faces with transmissibility (a node modification) couple to nothing.
  s.TX(1, 1, 1) = 5.0f;
  s.TX(2, 1, 1) = 5.0f;
  s.TZ(1, 1, 2) = 5.0f;
  s.CT(1, 1, 1) = 1.0e-5f;
  s.VP(1, 1, 1) = 1000.0f;
  s.QOB(1, 1, 1) = 5.0f;
  s.QWB(1, 1, 1) = -2.0f;
  s.QGB(1, 1, 1) = 100.0f;
  assemble_pressure_equation(s, 0.5f, s.GRAV);
  const float acc = static_cast<float>(double(1.0e-5f) * 1000.0 * 0.5);
  // RHSQ = (1 - 0.005 x 0.1) x 5 + 1 x (-2) + 0.005 x 100
  EXPECT_FLOAT_EQ(s.RHSQ(1, 1, 1), static_cast<float>((1.0 - 0.005 * 0.1) * 5.0 - 2.0 + 0.5));
  EXPECT_EQ(s.E(1, 1, 1), -acc);
  EXPECT_EQ(s.B(1, 1, 1), static_cast<float>(double(s.RHSQ(1, 1, 1)) - 1000.0 * double(acc)));
  for (Grid Domain::*a : {&Domain::AW, &Domain::AE, &Domain::AS, &Domain::AN, &Domain::AT,
                          &Domain::AB, &Domain::GO, &Domain::GW, &Domain::GG})
    EXPECT_EQ((s.*a)(1, 1, 1), 0.0f);
}

TEST(PressureEquation, DiagonalIsMinusNeighboursMinusAccumulation) {
  Domain s = two_columns();
  s.CT(1, 1, 1) = 1.0e-5f;
  s.VP(1, 1, 1) = 1000.0f;
  assemble_pressure_equation(s, 1.0f, s.GRAV);
  EXPECT_FLOAT_EQ(s.E(1, 1, 1), -64.0f - 0.01f);
  EXPECT_FLOAT_EQ(s.E(2, 1, 1), -64.0f);  // zero pore volume: no accumulation
  EXPECT_EQ(s.B(2, 1, 1), s.RHSQ(2, 1, 1));
}

TEST(PressureListings, CoefficientListingOnListingStepsOnly) {
  Domain s = two_columns();
  assemble_pressure_equation(s, 1.0f, s.GRAV);
  s.NSTEPMAX = 9;
  s.listings.coefficient_interval = 3;
  s.listings.next_coefficient = 6;
  struct Case {
    int interval, n;
    bool written;
  };
  for (const Case& c : {Case{3, 1, true}, Case{3, 9, true}, Case{3, 6, true}, Case{3, 5, false},
                        Case{0, 1, false}}) {
    s.listings.coefficient_interval = c.interval;
    const std::string out =
        capture_report([&](recordio::OutputUnit& r) { write_coefficient_listing(s, c.n, r); });
    EXPECT_EQ(!out.empty(), c.written) << "step " << c.n << " interval " << c.interval;
  }
  s.listings.coefficient_interval = 3;
  const std::string out =
      capture_report([&](recordio::OutputUnit& r) { write_coefficient_listing(s, 1, r); });
  EXPECT_NE(out.find("  NODE      AT(I,J,K)     AS(I,J,K)      AW(I,J,K)      E(I,J,K)"),
            std::string::npos);
  // Block 1: AT, AS, AW, E, AE = 64, AN, AB, B.
  EXPECT_NE(out.find("\r\n   1  1  1    .000000E+00    .000000E+00    .000000E+00   -.640000E+02"
                     "    .640000E+02    .000000E+00    .000000E+00"),
            std::string::npos)
      << out;
}

TEST(PressureListings, MobilityListingShowsTheCapturedFaces) {
  Domain s = two_columns();
  s.listings.debug = 1;
  assemble_pressure_equation(s, 1.0f, s.GRAV);
  const std::string out =
      capture_report([&](recordio::OutputUnit& r) { write_mobility_listing(s, r); });
  // Block 1, oil products: west 0, east 4, four absent faces, then BOB = 1 and RSO = 0.1.
  EXPECT_NE(out.find("   1  1  1    .000000E+00    .400000E+01    .000000E+00    .000000E+00"
                     "    .000000E+00    .000000E+00    .100000E+01    .100000E+00\r\n"),
            std::string::npos)
      << out;
  // Block 2, gas mobilities: west face 1000.
  EXPECT_NE(out.find("   2  1  1    .100000E+04    .000000E+00"), std::string::npos);
  int data_lines = 0;
  for (std::size_t p = out.find("  1  1   "); p != std::string::npos;
       p = out.find("  1  1   ", p + 1))
    ++data_lines;
  EXPECT_EQ(data_lines, 14);  // seven records per block
}

}  // namespace
}  // namespace quelm
