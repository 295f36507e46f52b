#include "flow/fluid_books.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "books_fixture.h"

namespace quelm {
namespace {

using books_test::make_domain;
using books_test::set_blocks;
using books_test::set_column;

// Two layers of two blocks of 1.0E6 ft3 pore volume at their bubble point (BO 1.2, RSO 40);
// layer 1 with SO 0.6, SW 0.3, SG 0.1, layer 2 with SO 0.7, SW 0.3, no free gas.
std::unique_ptr<Domain> two_layer_field() {
  auto s = make_domain(2, 2);
  books_test::make_live_oil(*s);
  s->DX.fill(1000.0f);
  s->DY.fill(100.0f);
  s->DZ.fill(50.0f);
  s->PBUB.fill(2000.0f);
  for (Grid* g : {&s->SO, &s->SOOLD}) set_blocks(*g, *s, {0.6f, 0.6f, 0.7f, 0.7f});
  for (Grid* g : {&s->SW, &s->SWOLD}) g->fill(0.3f);
  for (Grid* g : {&s->SG, &s->SGOLD}) set_blocks(*g, *s, {0.1f, 0.1f, 0.0f, 0.0f});
  return s;
}

TEST(InitialFluidsTest, TwoLayersAndTheirTotals) {
  auto s = two_layer_field();
  compute_initial_fluids_in_place(*s);
  EXPECT_FLOAT_EQ(s->VP(2, 1, 2), 1.0e6f);
  EXPECT_FLOAT_EQ(s->VPTOT, 4.0e6f);
  EXPECT_FLOAT_EQ(s->BOB(1, 1, 1), 1.2f);
  // co = -(DBO/DP - BG DRSO/DP) / BO = -(1E-4 - 0.01 x 0.02) / 1.2; CT = SO co here.
  EXPECT_NEAR(s->CT(1, 1, 1), 0.6 * 1.0e-4 / 1.2, 1e-10);
  const float layer[2][4] = {{0.1780944f, 0.10685664f, 0.04f, 0.02f},
                             {0.2077768f, 0.10685664f, 0.0466667f, 0.0f}};
  for (int k = 1; k <= 2; ++k)
    for (int c = 1; c <= 4; ++c)
      EXPECT_NEAR(s->FIPL(k, c), layer[k - 1][c - 1], 2e-7) << k << " " << c;
  EXPECT_FLOAT_EQ(s->OIPI, s->FIPL(1, 1) + s->FIPL(2, 1));
  EXPECT_FLOAT_EQ(s->FGIPI, 0.02f);
  // SUMO = 2 x 1E6 x 0.6/1.2 + 2 x 1E6 x 0.7/1.2; gas: 40 SUMO + 2 x 0.1 x 1E6 / 0.01.
  EXPECT_NEAR(s->OIP, 2166666.7 * 0.1780944, 0.5);
  EXPECT_NEAR(s->GIP, (40.0 * 2166666.7 + 2.0e7) * 0.001, 0.05);
  EXPECT_EQ(s->OIP0, s->OIP);
  EXPECT_EQ(s->WIP0, s->WIP);
  EXPECT_EQ(s->GIP0, s->GIP);
}

TEST(InitialFluidsTest, ReportInterleavesBlockLinesWithLayerBlocks) {
  auto s = two_layer_field();
  s->listings.block_property_interval = 1;
  compute_initial_fluids_in_place(*s);
  const auto lines = testing::crlf_records(books_test::capture_report(
      [&](recordio::OutputUnit& r) { write_initial_fluids_in_place(*s, r); }));
  ASSERT_EQ(lines.size(), 4u + 3u * 7u);
  EXPECT_EQ(lines[0].substr(0, 10), "   1  1  1");
  EXPECT_EQ(lines[1].substr(0, 10), "   2  1  1");
  EXPECT_EQ(lines[3], " LAYER  1 INITIAL FLUID VOLUMES:");
  EXPECT_EQ(lines[4], std::string("          OIL IN PLACE (MILLION STB)") + std::string(23, ' ') +
                          "     .1781");
  EXPECT_EQ(lines[9].substr(0, 10), "   1  1  2");
  EXPECT_EQ(lines[12], " LAYER  2 INITIAL FLUID VOLUMES:");
  EXPECT_EQ(lines[19], " TOTAL INITIAL FLUID VOLUMES IN RESERVOIR:");
  EXPECT_EQ(lines[20].substr(59), "     .3859");
  EXPECT_EQ(lines[23].substr(59), "     .0200");  // free gas, billion SCF

  s->listings.block_property_interval = 0;
  const auto quiet = testing::crlf_records(books_test::capture_report(
      [&](recordio::OutputUnit& r) { write_initial_fluids_in_place(*s, r); }));
  ASSERT_EQ(quiet.size(), 3u * 7u);
  EXPECT_EQ(quiet[1], " LAYER  1 INITIAL FLUID VOLUMES:");
}

TEST(SweptPropertiesTest, UndersaturatedOilUsesTheSlopesAboveTheBubblePoint) {
  auto s = make_domain(1, 1);
  books_test::make_live_oil(*s);
  set_column(s->water.BW, {1.0f, 0.99f});
  books_test::set_slope(s->water, s->water.BW, s->water.DBWDP);
  set_column(s->gas.CR, {1.0e-6f, 6.0e-6f});
  s->BOSLP = -1.0e-5f;
  s->RSOSLP = 0.001f;
  books_test::set_start_of_step(*s, 0.6f, 0.4f, 0.0f);
  // The slope column holds the backward difference in row 2 and 0 in row 1, and is itself
  // interpolated: DBW/DP at 1500 psia is 0.3 x -2E-6.
  const double cw = 0.6e-6 / 0.997;

  SweptProperties sat;
  s->PBUB(1, 1, 1) = 2000.0f;
  evaluate_block_properties(*s, 1, 1, 1, 1500.0f, sat);
  EXPECT_FLOAT_EQ(sat.BO, 1.15f);
  EXPECT_FLOAT_EQ(sat.RSO, 30.0f);
  EXPECT_NEAR(sat.co, 1.0e-4 / 1.15, 1e-10);  // table slopes: -(1E-4 - 0.01 x 0.02) / BO
  EXPECT_NEAR(sat.cw, cw, 1e-11);
  EXPECT_FLOAT_EQ(sat.CR, 2.5e-6f);
  EXPECT_NEAR(sat.CT, 0.4 * cw + 0.6 * double(sat.co) + 2.5e-6, 1e-11);

  SweptProperties under;
  s->PBUB(1, 1, 1) = 1000.0f;
  evaluate_block_properties(*s, 1, 1, 1, 1500.0f, under);
  EXPECT_FLOAT_EQ(under.BO, 1.095f);
  EXPECT_FLOAT_EQ(under.RSO, 20.5f);
  EXPECT_NEAR(under.co, 2.0e-5 / 1.095, 1e-10);  // -(BOSLP - BG RSOSLP) / BO
}

// One block of 1000 ft3 and a second of 3000 ft3, both taken as the sweep left them.
std::unique_ptr<Domain> two_blocks_after_sweep() {
  auto s = make_domain(2, 1);
  set_blocks(s->VP, *s, {1000.0f, 3000.0f});
  s->VPTOT = 4000.0f;
  s->PVTOT = 4000.0f;
  set_blocks(s->POLD, *s, {2000.0f, 2000.0f});
  set_blocks(s->P, *s, {1000.0f, 2000.0f});
  return s;
}

TEST(StepTotalsTest, WaterInjectionOnlyConservesWaterAndGuardsTheOtherBalances) {
  auto s = two_blocks_after_sweep();
  s->QWB(1, 1, 1) = -56.15f;  // 10 STB/D injected
  s->MBO = 7.0f;              // no oil: the oil balance cannot be formed and keeps its value
  s->WIP = 1000.0f;
  s->SUMW = static_cast<float>((1000.0 + 56.15 * 0.1780944 * 0.5) / 0.1780944);
  update_fluids_in_place(*s);
  EXPECT_EQ(s->WIP0, 1000.0f);
  accumulate_step_totals(*s, 0.5f, s->CBBL);
  EXPECT_NEAR(s->DWI, 5.0f, 1e-4f);
  EXPECT_EQ(s->DWP, 0.0f);
  EXPECT_NEAR(s->QWIRATE, 10.0f, 2e-4f);
  EXPECT_NEAR(s->MBW, 0.0f, 1e-4f);
  EXPECT_EQ(s->MBO, 7.0f);
  EXPECT_EQ(s->MBG, 0.0f);  // a gas-free field never forms its gas balance
  EXPECT_EQ(s->GOR, 0.0f);
  EXPECT_EQ(s->WOR, 0.0f);
  EXPECT_EQ(s->CWOR, 0.0f);
  EXPECT_NEAR(s->PVINJ, s->DWI * 5.615f / 4000.0f, 1e-9f);
  EXPECT_FLOAT_EQ(s->PAVG, 1750.0f);  // pore-volume weighted
  EXPECT_FLOAT_EQ(s->PAVGPREV, 2000.0f);
}

TEST(StepTotalsTest, NegativeGasTermsAreInjectionAndTheGasBalanceAddsThemBack) {
  auto s = two_blocks_after_sweep();
  s->QGB(1, 1, 1) = -1000.0f;  // injected (or generated by microbes)
  s->QGB(2, 1, 1) = 500.0f;    // produced
  s->GIP0 = 10.0f;
  s->GIP = 11.0f;  // 10 - 1 produced + 2 injected
  accumulate_step_totals(*s, 2.0f, s->CBBL);
  EXPECT_FLOAT_EQ(s->DGI, -2.0f);
  EXPECT_FLOAT_EQ(s->DGP, 1.0f);
  EXPECT_FLOAT_EQ(s->CUMGI, -2.0f);
  EXPECT_FLOAT_EQ(s->CUMG, 1.0f);
  EXPECT_FLOAT_EQ(s->QGIRATE, -1.0f);
  EXPECT_FLOAT_EQ(s->QGRATE, 0.5f);
  EXPECT_NEAR(s->MBG, 0.0f, 1e-5f);
  s->GIP = 11.11f;
  accumulate_step_totals(*s, 2.0f, s->CBBL);
  EXPECT_NEAR(s->MBG, 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(s->CUMGI, -4.0f);
}

TEST(StepTotalsTest, RatesRatiosAndCumulativesOverTwoSteps) {
  auto s = two_blocks_after_sweep();
  s->QOB(1, 1, 1) = 56.15f;  // 10 STB/D of oil
  s->QWB(2, 1, 1) = 11.23f;  // 2 STB/D of water
  s->QGB(1, 1, 1) = 8000.0f;
  s->OIP0 = 1000.0f;
  s->OIP = 995.0f;
  accumulate_step_totals(*s, 0.5f, s->CBBL);
  EXPECT_EQ(static_cast<float>(double(s->QORATE) * 0.5), s->DNP);
  EXPECT_NEAR(s->DNP, 5.0f, 1e-4f);
  EXPECT_NEAR(s->WOR, 0.2f, 1e-6f);
  EXPECT_NEAR(s->GOR, 4.0f / s->DNP, 1e-6f);  // MSCF/STB
  EXPECT_NEAR(s->MBO, (995.0 / (1000.0 - double(s->DNP)) - 1.0) * 100.0, 1e-4);
  const float first = s->DNP;
  accumulate_step_totals(*s, 0.25f, s->CBBL);
  EXPECT_EQ(static_cast<float>(double(s->QORATE) * 0.25), s->DNP);
  EXPECT_FLOAT_EQ(s->CUMO, first + s->DNP);
  EXPECT_NEAR(s->CGOR, 6.0f / s->CUMO * 1000.0f, 1e-3f);  // SCF/STB
  EXPECT_NEAR(s->CWOR, 0.2f, 1e-6f);
}

}  // namespace
}  // namespace quelm
