// Initial conditions: equilibrium zones, per-block and per-layer records with their line
// counts, and the gas saturation formed as the remainder of oil and water.
#include <gtest/gtest.h>

#include <string>

#include "deck/deck.h"
#include "deck/deck_fixture.h"

namespace quelm {
namespace {

using deck_test::DeckTest;

class ReadInitialConditions : public DeckTest {
 protected:
  // Two-row tables with constant columns, so each look-up gives its column value.
  void set_tables() {
    s.oil.n = s.water.n = s.gas.n = 2;
    s.oil.P = s.water.P = s.gas.P = {14.7f, 5000.0f};
    s.oil.BO = {1.25f, 1.25f};
    s.oil.RSO = {10.0f, 10.0f};
    s.water.BW = {1.0f, 1.0f};
    s.water.RSW = {0.0f, 0.0f};
    s.gas.BG = {0.005f, 0.005f};
    s.RHOO = 50.0f;
    s.RHOW = 62.4f;
    s.RHOG = 0.06f;
    s.PBINIT = 4000.0f;  // above the contact pressure: saturated oil
    s.BOSLP = 1.0f;      // would show if the oil look-up took the undersaturated branch
    s.RSOSLP = 1.0f;
  }
};

// Gas-oil contact at 1000 ft, water-oil contact at 1288 ft. Densities: gas 0.06/0.005 = 12,
// oil (0.06 x 10 + 50)/1.25 = 40.48, water 62.4 lb/ft3; 144 ft of column gives density psi.
TEST_F(ReadInitialConditions, EquilibriumPressuresByZone) {
  set_grid(5, 1, 100, 100, 10);
  set_tables();
  const float depth[] = {856, 1000, 1144, 1288, 1432};
  for (int i = 1; i <= 5; ++i) s.ELEV(i, 1, 1) = depth[i - 1];
  s.MBO = s.MBW = s.MBG = 5;
  s.deck_lines = 40;
  open_deck(deck_test::deck_text(
      {"INITIAL CONDITIONS", "0 0", "2000.0 1900.0 1288.0 1000.0", "0.6 0.3 0.0"}));
  read_initial_conditions(s, files);

  const float expected[] = {
      1900.0f - 12.0f,       // gas zone, 144 ft above the gas-oil contact
      2000.0f - 2 * 40.48f,  // exactly at the gas-oil contact: oil zone
      2000.0f - 40.48f,      // oil zone
      2000.0f,               // exactly at the water-oil contact: oil zone
      2000.0f + 62.4f,       // water zone
  };
  for (int i = 1; i <= 5; ++i) {
    EXPECT_FLOAT_EQ(s.POLD(i, 1, 1), expected[i - 1]) << "block " << i;
    EXPECT_EQ(s.P(i, 1, 1), s.POLD(i, 1, 1));
    EXPECT_EQ(s.PBUB(i, 1, 1), 4000.0f);
  }
  EXPECT_EQ(s.MBO, 0.0f);
  EXPECT_EQ(s.MBW, 0.0f);
  EXPECT_EQ(s.MBG, 0.0f);
  EXPECT_EQ(s.PINIT, 0);
  EXPECT_EQ(s.SINIT, 0);
  EXPECT_EQ(s.ic_lines, 4);
  EXPECT_EQ(s.deck_lines, 40);  // untouched
  EXPECT_EQ(report(), "");      // nothing is echoed
}

std::string values(int n, double first, double step) {
  std::string line;
  for (int i = 0; i < n; ++i) {
    line += std::to_string(first + i * step) + " ";
    if (i % 10 == 9 || i == n - 1) line += "\n";  // ten values to a deck line
  }
  return line;
}

// Per-block and per-layer records: the counter adds the deck lines each record consumed.
struct Layout {
  const char* name;
  int nx, nz, pinit, sinit;
  int lines;
};

class InitialLayouts : public DeckTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(InitialLayouts, StoreTheBlocksAndCountTheLines) {
  const Layout& c = GetParam();
  set_grid(c.nx, c.nz, 10, 10, 10);
  std::string deck =
      "INITIAL CONDITIONS\n" + std::to_string(c.pinit) + " " + std::to_string(c.sinit) + "\n";
  // Pressure 1000 + 10 I + 100 K; SO 0.5 + 0.01 I; SW 0.3 - 0.01 K (per layer: I = 0).
  if (c.pinit == 1)
    for (int k = 1; k <= c.nz; ++k) deck += values(c.nx, 1010 + 100 * k, 10);
  else
    deck += values(c.nz, 1100, 100);
  if (c.sinit == 0) {
    deck += "0.5 0.29 0.9\n";
  } else if (c.sinit == 1) {
    for (int k = 1; k <= c.nz; ++k) deck += values(c.nx, 0.51, 0.01);
    for (int k = 1; k <= c.nz; ++k) deck += values(c.nx, 0.3 - 0.01 * k, 0);
  } else {
    deck += values(c.nz, 0.5, 0) + values(c.nz, 0.29, -0.01);
  }
  open_deck(deck + "LISTING INTERVALS\n");
  read_initial_conditions(s, files);

  EXPECT_EQ(s.ic_lines, c.lines);
  EXPECT_EQ(files.deck.line(), c.lines);
  for (int k = 1; k <= c.nz; ++k)
    for (int i = 1; i <= c.nx; ++i) {
      const float p = c.pinit == 1 ? 1000.0f + 10 * i + 100 * k : 1000.0f + 100 * k;
      const float so = c.sinit == 1 ? float(0.5 + 0.01 * i) : 0.5f;
      const float sw = c.sinit == 0 ? 0.29f : float(0.3 - 0.01 * k);
      EXPECT_FLOAT_EQ(s.P(i, 1, k), p) << i << "," << k;
      EXPECT_FLOAT_EQ(s.SO(i, 1, k), so) << i << "," << k;
      EXPECT_FLOAT_EQ(s.SW(i, 1, k), sw) << i << "," << k;
      EXPECT_EQ(s.SOOLD(i, 1, k), s.SO(i, 1, k));
      EXPECT_EQ(s.SWOLD(i, 1, k), s.SW(i, 1, k));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, InitialLayouts,
    ::testing::Values(
        // title, codes, two rows of 10 pressures (one line each), uniform saturations
        Layout{"PerBlockTenColumnsTwoLayers", 10, 2, 1, 0, 5},
        // rows of 11 values take two lines each
        Layout{"PerBlockElevenColumns", 11, 1, 1, 0, 5},
        // per-layer pressure, then per-row SO and SW of 11 columns in two layers
        Layout{"PerRowSaturationsElevenColumns", 11, 2, 2, 1, 11},
        // per-layer pressures and saturations: one line each
        Layout{"PerLayer", 3, 2, 5, 2, 5}),
    [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// Gas saturation 1 - SO - SW: clamped at 0 in SG for the uniform and per-block records (SGOLD
// keeps the uniform record's negative value), not clamped per layer; a round-off remainder of
// oil and water that sum to one is no gas at all.
struct Remainder {
  const char* name;
  int sinit;
  const char* so;
  const char* sw;
  float sg, sgold;
};

class GasRemainder : public DeckTest, public ::testing::WithParamInterface<Remainder> {};

TEST_P(GasRemainder, FollowsTheSaturationBranch) {
  const Remainder& c = GetParam();
  set_grid(2, 1, 10, 10, 10);
  std::string sat;
  if (c.sinit == 0)
    sat = std::string(c.so) + " " + c.sw + " 0.5\n";  // the gas value is ignored
  else if (c.sinit == 1)
    sat = std::string(c.so) + " " + c.so + "\n" + c.sw + " " + c.sw + "\n";
  else
    sat = std::string(c.so) + "\n" + c.sw + "\n";
  open_deck("IC\n2 " + std::to_string(c.sinit) + "\n3000.0\n" + sat);
  read_initial_conditions(s, files);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_NEAR(s.SG(i, 1, 1), c.sg, 1e-6) << "block " << i;
    EXPECT_NEAR(s.SGOLD(i, 1, 1), c.sgold, 1e-6) << "block " << i;
    if (c.sg == 0.0f) {
      EXPECT_EQ(s.SG(i, 1, 1), 0.0f);  // exactly zero, not a few 1E-8
    }
    if (c.sgold == 0.0f) {
      EXPECT_EQ(s.SGOLD(i, 1, 1), 0.0f);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Saturations, GasRemainder,
    ::testing::Values(Remainder{"UniformFreeGas", 0, "0.6", "0.3", 0.1f, 0.1f},
                      Remainder{"UniformSumToOne", 0, "0.7", "0.3", 0, 0},
                      Remainder{"UniformRoundOff", 0, "0.78", "0.22", 0, 0},
                      Remainder{"UniformOverfull", 0, "0.8", "0.3", 0, -0.1f},
                      Remainder{"PerBlockRoundOff", 1, "0.78", "0.22", 0, 0},
                      Remainder{"PerBlockOverfull", 1, "0.8", "0.3", 0, 0},
                      Remainder{"PerLayerRoundOff", 2, "0.78", "0.22", 0, 0},
                      Remainder{"PerLayerOverfull", 2, "0.8", "0.3", -0.1f, -0.1f}),
    [](const ::testing::TestParamInfo<Remainder>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quelm
