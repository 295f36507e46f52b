#include "flow/saturation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "books_fixture.h"
#include "pressure/pressure.h"

namespace quelm {
namespace {

using books_test::make_domain;
using books_test::set_blocks;
using books_test::set_column;

// A grid as the pressure solve leaves it: pore volumes of 1000 ft3, start-of-step factors equal
// to the tables' (BO 1, BW 1, BG 0.01), SO 0.4, SW 0.5, SG 0.1, no flow terms yet.
std::unique_ptr<Domain> swept_grid(int nx, int nz) {
  auto s = make_domain(nx, nz);
  s->VP.fill(1000.0f);
  s->BOB.fill(1.0f);
  s->BWB.fill(1.0f);
  s->BGB.fill(0.01f);
  books_test::set_start_of_step(*s, 0.4f, 0.5f, 0.1f);
  return s;
}

// Oil that holds gas in solution (RSO 10 at every pressure), so free gas is kept.
void dissolve_gas(Domain& s) {
  set_column(s.oil.RSO, {10.0f, 10.0f});
}

// Block 1 at 1010 psia, block 2 at 1000 psia, water face product 2 ft3/D/psi, cross-section
// 10 x 5 ft: 20 ft3/D of water flow from block 1 into block 2 in one day.
std::unique_ptr<Domain> two_block_waterflood() {
  auto s = swept_grid(2, 1);
  set_blocks(s->P, *s, {1010.0f, 1000.0f});
  set_blocks(s->POLD, *s, {1010.0f, 1000.0f});
  s->TLWE(1, 1, 1) = 2.0f;
  s->TLWW(2, 1, 1) = 2.0f;
  return s;
}

TEST(UpdateSaturationsTest, TwoBlockWaterFluxAndSaturations) {
  for (const bool live : {false, true}) {
    auto s = two_block_waterflood();
    if (live) dissolve_gas(*s);
    s->VWY.fill(9.0f);
    s->VWZ.fill(9.0f);
    update_saturations(*s);
    EXPECT_FLOAT_EQ(s->SW(1, 1, 1), 0.48f);
    EXPECT_FLOAT_EQ(s->SW(2, 1, 1), 0.52f);
    EXPECT_FLOAT_EQ(s->SO(1, 1, 1), 0.4f);
    // Dead oil never holds free gas; live oil keeps the remainder.
    EXPECT_NEAR(s->SG(1, 1, 1), live ? 0.12f : 0.0f, 1e-6f) << live;
    EXPECT_NEAR(s->SG(2, 1, 1), live ? 0.08f : 0.0f, 1e-6f) << live;
    // 2 x 10 psi over 50 ft2, toward +I, in both blocks (each a boundary block of its one face).
    EXPECT_FLOAT_EQ(s->VWX(1, 1, 1), 0.4f);
    EXPECT_FLOAT_EQ(s->VWX(2, 1, 1), 0.4f);
    for (int i = 1; i <= 2; ++i) {  // one block wide in y and z: no flux there
      EXPECT_EQ(s->VWY(i, 1, 1), 0.0f);
      EXPECT_EQ(s->VWZ(i, 1, 1), 0.0f);
    }
    EXPECT_FLOAT_EQ(s->SUMW, 1000.0f);  // water moved, none lost
    EXPECT_FLOAT_EQ(s->VPTOT, 2000.0f);
  }
}

// The same flow between two blocks of a row along y: the same water moves, and its flux is taken
// over the 100 x 5 ft face of the y neighbour.
TEST(UpdateSaturationsTest, WaterFluxAlongARow) {
  auto s = make_domain(1, 1, 2);
  s->VP.fill(1000.0f);
  s->BOB.fill(1.0f);
  s->BWB.fill(1.0f);
  s->BGB.fill(0.01f);
  books_test::set_start_of_step(*s, 0.4f, 0.5f, 0.1f);
  s->P(1, 1, 1) = s->POLD(1, 1, 1) = 1010.0f;
  s->P(1, 2, 1) = s->POLD(1, 2, 1) = 1000.0f;
  s->TLWN(1, 1, 1) = 2.0f;
  s->TLWS(1, 2, 1) = 2.0f;
  update_saturations(*s);
  EXPECT_FLOAT_EQ(s->SW(1, 1, 1), 0.48f);
  EXPECT_FLOAT_EQ(s->SW(1, 2, 1), 0.52f);
  for (int j = 1; j <= 2; ++j) {
    EXPECT_FLOAT_EQ(s->VWY(1, j, 1), 0.04f);
    EXPECT_EQ(s->VWX(1, j, 1), 0.0f);
    EXPECT_EQ(s->VWZ(1, j, 1), 0.0f);
  }
  EXPECT_FLOAT_EQ(s->SUMW, 1000.0f);
}

TEST(UpdateSaturationsTest, LimitsInTheirOrder) {
  struct Case {
    const char* what;
    float go, gw;
    float so, sw, sg;
  };
  // SOR = SWR = 0.1; start SO 0.4, SW 0.5; one block, one day.
  const Case cases[] = {
      {"oil and water overlap: oil wins", 300.0f, 0.0f, 0.7f, 0.3f, 0.0f},
      {"oil below SOR", -1000.0f, 0.0f, 0.1f, 0.5f, 0.4f},
      {"water above 1 - SOR, then overlapping the oil", 0.0f, 1000.0f, 0.4f, 0.6f, 0.0f},
      {"water below SWR", 0.0f, -1000.0f, 0.4f, 0.1f, 0.5f},
  };
  for (const Case& c : cases) {
    auto s = swept_grid(1, 1);
    dissolve_gas(*s);
    s->GO(1, 1, 1) = c.go;
    s->GW(1, 1, 1) = c.gw;
    update_saturations(*s);
    EXPECT_NEAR(s->SO(1, 1, 1), c.so, 1e-6f) << c.what;
    EXPECT_NEAR(s->SW(1, 1, 1), c.sw, 1e-6f) << c.what;
    EXPECT_NEAR(s->SG(1, 1, 1), c.sg, 1e-6f) << c.what;
  }
}

TEST(UpdateSaturationsTest, PoreVolumeFromOldPressureCompressibilityAndCtAtTheNew) {
  auto s = swept_grid(1, 1);
  set_column(s->gas.CR, {1.0e-5f, 6.0e-5f});  // 2E-5 at 1000 psia, 2.1E-5 at 1100 psia
  s->POLD.fill(1000.0f);
  s->P.fill(1100.0f);
  update_saturations(*s);
  EXPECT_FLOAT_EQ(s->VP(1, 1, 1), 1002.0f);
  EXPECT_FLOAT_EQ(s->SW(1, 1, 1), 500.0f / 1002.0f);
  EXPECT_FLOAT_EQ(s->CT(1, 1, 1), 2.1e-5f);  // constant tables: only the rock term
}

TEST(UpdateSaturationsTest, GravityDrivesWaterDownBetweenLayersAtEqualPressure) {
  auto s = swept_grid(1, 2);
  set_blocks(s->ELEV, *s, {100.0f, 110.0f});
  s->TLWB(1, 1, 1) = 1.0f;
  s->TLWT(1, 1, 2) = 1.0f;
  update_saturations(*s);
  // (10 ft x 2 x 62.4 lb/ft3 / 288) psi over 10 x 100 ft2, toward +K in both layers.
  const float head = 10.0f * 124.8f * 0.0034722222f;
  EXPECT_NEAR(s->VWZ(1, 1, 1), head / 1000.0f, 1e-8f);
  EXPECT_NEAR(s->VWZ(1, 1, 2), head / 1000.0f, 1e-8f);
}

TEST(UpdateSaturationsTest, CapillaryPressureOfAnEarlierNeighbourUsesItsNewSaturation) {
  auto s = two_block_waterflood();
  set_column(s->rockfluid.PCOW, {10.1f, 0.0f});  // PCOW = 10.1 - 10 SW
  update_saturations(*s);
  // Block 1 (SW 0.48, PC 5.3) still sees block 2 at its start SW 0.5 (PC 5.1): H = -0.2.
  EXPECT_NEAR(s->VWX(1, 1, 1), (10.0 - 0.2) * 2.0 / 50.0, 1e-5);
  // Block 2 (SW 0.52, PC 4.9) sees block 1 at its new SW 0.48: H = 0.4.
  EXPECT_NEAR(s->VWX(2, 1, 1), (10.0 - 0.4) * 2.0 / 50.0, 1e-5);
}

TEST(RemoveIsolatedGasTest, ClearsGasWithoutSource) {
  struct Case {
    const char* what;
    float p, pold, pbub, neighbour_sgold;
    bool cleared;
  };
  const Case cases[] = {
      {"pressure held, at the bubble point, dry neighbours", 1000, 1000, 1000, 0.0f, true},
      {"pressure rose", 1001, 1000, 900, 0.0f, false},
      {"below the bubble point", 1000, 1000, 1001, 0.0f, false},
      {"a neighbour held free gas", 1000, 1010, 900, 0.0002f, false},
      {"a neighbour held only a trace", 1000, 1010, 900, 0.0001f, true},
  };
  for (const Case& c : cases) {
    auto s = swept_grid(3, 1);
    s->SG.fill(0.1f);
    s->SGOLD.fill(0.0f);
    s->SGOLD(3, 1, 1) = c.neighbour_sgold;
    set_blocks(s->P, *s, {1100.0f, c.p, 1100.0f});  // the outer blocks gained pressure
    set_blocks(s->POLD, *s, {1000.0f, c.pold, 1000.0f});
    set_blocks(s->PBUB, *s, {900.0f, c.pbub, 900.0f});
    remove_isolated_gas(*s);
    EXPECT_EQ(s->SG(2, 1, 1), c.cleared ? 0.0f : 0.1f) << c.what;
    EXPECT_EQ(s->SG(1, 1, 1), 0.1f) << c.what;
    EXPECT_EQ(s->SO(2, 1, 1), 0.4f) << c.what;
    EXPECT_EQ(s->SW(2, 1, 1), 0.5f) << c.what;
  }
}

TEST(TrackBubblePointsTest, DissolvesFreeGasAtTheLowerOfPressureAndBubblePoint) {
  auto s = swept_grid(4, 1);
  books_test::make_live_oil(*s);
  set_blocks(s->P, *s, {2500.0f, 1500.0f, 2500.0f, 2500.0f});
  set_blocks(s->PBUB, *s, {1000.0f, 2000.0f, 1000.0f, 1000.0f});
  set_blocks(s->SO, *s, {0.5f, 0.5f, 0.0f, 0.5f});
  set_blocks(s->SG, *s, {0.1f, 0.1f, 0.1f, 0.0001f});
  track_bubble_points(*s);
  // From PBUB 1000: RS 20 + 0.1 x 1.1 / (0.5 x 0.01) = 42, bubble point 2100 psia.
  EXPECT_NEAR(s->PBUB(1, 1, 1), 2100.0f, 0.01f);
  // From P 1500: RS 30 + 0.1 x 1.15 / 0.005 = 53, bubble point 2650 psia.
  EXPECT_NEAR(s->PBUB(2, 1, 1), 2650.0f, 0.01f);
  EXPECT_EQ(s->PBUB(3, 1, 1), 1000.0f);  // no oil to dissolve the gas in
  EXPECT_EQ(s->PBUB(4, 1, 1), 1000.0f);  // a trace of gas is not tracked
}

TEST(UpdateListingTest, InterleavesUpdateRecordsAndCompressibilityLinesByBlock) {
  auto s = two_block_waterflood();
  s->listings.debug = 1;
  s->listings.next_block_property = 1;  // N = 1 is a block-property listing step
  update_saturations(*s);
  auto listing = [&] {
    return testing::crlf_records(
        books_test::capture_report([&](recordio::OutputUnit& r) { write_update_listing(*s, r); }));
  };
  const auto lines = listing();
  // Per block: the three empty records of "/,/" at the end of a format, six update records,
  // then the compressibility line.
  ASSERT_EQ(lines.size(), 20u);
  for (int b = 0; b < 2; ++b) {
    const std::string ijk = b == 0 ? "   1  1  1" : "   2  1  1";
    for (int r = 0; r < 3; ++r) EXPECT_EQ(lines[10 * b + r], "") << b << r;
    for (int r = 3; r <= 9; ++r) EXPECT_EQ(lines[10 * b + r].substr(0, 10), ijk) << b << r;
    EXPECT_EQ(lines[10 * b + 5].size(), 10u + 3u * 15u);  // FO, FW, DELT
    EXPECT_EQ(lines[10 * b + 9].size(), 10u + 6u * 15u);  // CR, co, RSO, cw, RSW, cg
  }
  EXPECT_EQ(lines[5].substr(10, 30), "    .000000E+00   -.200000E+02");  // FO, FW of block 1

  s->listings.debug = 0;
  update_saturations(*s);
  EXPECT_EQ(listing().size(), 2u);
  s->N = 2;
  update_saturations(*s);
  EXPECT_EQ(listing().size(), 0u);
}

TEST(OldNewListingTest, TwoRecordsPerBlock) {
  auto s = two_block_waterflood();
  update_saturations(*s);
  const auto lines = testing::crlf_records(
      books_test::capture_report([&](recordio::OutputUnit& r) { write_old_new_listing(*s, r); }));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "   1  1  1    .101000E+04    .400000E+00    .500000E+00    .100000E+00");
  EXPECT_EQ(lines[1].substr(40, 15), "    .480000E+00");
}

// The pressure equation takes what the sweep read at the new pressures and saturations only for
// the very arguments it read them at: with blocks changed after the sweep (pressure, bubble
// point on either side of the pressure, SW) and unchanged ones, it assembles bit for bit what it
// assembles with no sweep before it.
TEST(UpdateSaturationsTest, NextPressureEquationIsTheSameWithOrWithoutTheSweepsLookUps) {
  auto s = swept_grid(4, 1);
  books_test::make_live_oil(*s);
  // Sloped columns everywhere, so that a value read at other arguments would show.
  set_column(s->oil.MUO, {2.0f, 1.6f, 1.3f, 1.1f});
  set_column(s->water.MUW, {0.6f, 0.4f});
  set_column(s->water.RSW, {0.0f, 8.0f});
  set_column(s->gas.MUG, {0.01f, 0.03f});
  set_column(s->rockfluid.KRO, {0.0f, 0.9f});
  set_column(s->rockfluid.KRW, {0.0f, 0.7f});
  set_column(s->rockfluid.KRG, {0.0f, 0.8f});
  set_column(s->rockfluid.PCOW, {6.0f, 0.0f});
  s->MUOSLP = 1.0e-4f;
  s->RSOSLP = 0.002f;
  s->BOSLP = -1.0e-5f;
  s->RHOO = 50.0f;
  s->RHOG = 0.05f;
  set_blocks(s->P, *s, {2300.0f, 2200.0f, 2100.0f, 2000.0f});
  s->POLD = s->P;
  set_blocks(s->PBUB, *s, {1000.0f, 1000.0f, 2500.0f, 1000.0f});
  for (int i = 1; i <= 3; ++i) {
    s->TLWE(i, 1, 1) = s->TLWW(i + 1, 1, 1) = 2.0f;
    s->TLOE(i, 1, 1) = s->TLOW(i + 1, 1, 1) = 1.0f;
  }
  s->TX.v.assign(s->TX.v.size(), 3.0f);
  update_saturations(*s);
  s->P(1, 1, 1) = 2310.0f;     // another pressure
  s->PBUB(2, 1, 1) = 2600.0f;  // undersaturated at the sweep, saturated now
  s->PBUB(3, 1, 1) = 1500.0f;  // the other way round
  s->SW(4, 1, 1) = 0.45f;      // another SW; block 4 keeps its pressure
  auto fresh = std::make_unique<Domain>(*s);
  fresh->sweep_cache.props_formed = fresh->sweep_cache.pcow_formed = false;
  assemble_pressure_equation(*s, 1.0f, s->GRAV);
  assemble_pressure_equation(*fresh, 1.0f, fresh->GRAV);
  for (Grid Domain::*g :
       {&Domain::AW, &Domain::AE, &Domain::E, &Domain::B, &Domain::GO, &Domain::GW, &Domain::GG,
        &Domain::TLOW, &Domain::TLOE, &Domain::TLWW, &Domain::TLWE})
    for (int i = 1; i <= 4; ++i) {
      const real a = ((*s).*g)(i, 1, 1), b = ((*fresh).*g)(i, 1, 1);
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i << ": " << a << " " << b;
    }
  for (long c = 0; c < 4; ++c)
    EXPECT_EQ(std::memcmp(&s->pressure_arrays.props[c], &fresh->pressure_arrays.props[c],
                          sizeof(FaceTermProperties)),
              0)
        << c;
}

}  // namespace
}  // namespace quelm
