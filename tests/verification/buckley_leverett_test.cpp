// The waterflood example against the Buckley-Leverett solution with the Welge tangent: the
// fractional flow is built from the deck's own rock-fluid rows and viscosities, interpolated
// linearly between rows as the table look-up does.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "verification/verification_support.h"

namespace quelm::testing {
namespace {

constexpr const char* kDeck = "examples/waterflood/BE3.DAT";

struct Row {
  double sat, kro, krw;
};

// Piecewise-linear look-up, constant beyond the end rows.
double lookup(const std::vector<Row>& rows, double Row::*column, double sat) {
  if (sat <= rows.front().sat) return rows.front().*column;
  for (std::size_t r = 1; r < rows.size(); ++r)
    if (sat <= rows[r].sat) {
      const double t = (sat - rows[r - 1].sat) / (rows[r].sat - rows[r - 1].sat);
      return rows[r - 1].*column + t * (rows[r].*column - rows[r - 1].*column);
    }
  return rows.back().*column;
}

struct Welge {
  std::vector<Row> rows;
  double muo = 0.0, muw = 0.0, swi = 0.0;
  double front_sw = 0.0, breakthrough_pv = 0.0;
  std::vector<std::pair<double, double>> bw;  // (pressure, BW) of the water table

  double fw(double sw) const {
    const double water = lookup(rows, &Row::krw, sw) / muw;
    const double oil = lookup(rows, &Row::kro, 1.0 - sw) / muo;  // oil looked up at SO = 1 - SW
    return water + oil > 0.0 ? water / (water + oil) : 0.0;
  }
  double dfw(double sw) const {
    const double h = 1e-6;
    return (fw(sw + h) - fw(sw - h)) / (2.0 * h);
  }
  // Recovery (fraction of the oil in place) after `wi` reservoir pore volumes of water.
  double recovery(double wi) const {
    if (wi <= breakthrough_pv) return wi / (1.0 - swi);
    double sw2 = front_sw;
    while (sw2 < 1.0 && dfw(sw2) > 1.0 / wi) sw2 += 1e-5;  // outlet saturation, scanned upward
    return (sw2 + (1.0 - fw(sw2)) * wi - swi) / (1.0 - swi);
  }
  double water_fvf(double p) const {
    for (std::size_t r = 1; r < bw.size(); ++r)
      if (p <= bw[r].first)
        return bw[r - 1].second + (p - bw[r - 1].first) / (bw[r].first - bw[r - 1].first) *
                                      (bw[r].second - bw[r - 1].second);
    return bw.back().second;
  }
};

Welge welge_from_deck(const std::string& text) {
  const auto deck = lines_of(text);
  Welge w;
  const std::size_t table = line_with(deck, "KRO      KRW");
  for (std::size_t i = table + 1; numbers_in(deck[i]).size() == 6; ++i) {
    const auto v = numbers_in(deck[i]);
    w.rows.push_back({v[0], v[1], v[2]});
  }
  w.muo = numbers_in(deck[line_with(deck, "(OIL)") + 1]).at(1);
  const std::size_t water = line_with(deck, "(WATER)");
  w.muw = numbers_in(deck[water + 1]).at(1);
  for (std::size_t i = water + 1; numbers_in(deck[i]).size() == 4; ++i)
    w.bw.emplace_back(numbers_in(deck[i])[0], numbers_in(deck[i])[2]);
  // Uniform initial saturations: the third record of the initial conditions is SO SW SG.
  w.swi = numbers_in(deck[line_with(deck, "INITIAL CONDITIONS") + 3]).at(1);
  // Shock front: the tangent to fw from (Swi, 0).
  double best = 0.0;
  for (double sw = w.swi + 1e-5; sw <= 1.0; sw += 1e-5) {
    const double slope = w.fw(sw) / (sw - w.swi);
    if (slope > best) best = slope, w.front_sw = sw;
  }
  w.breakthrough_pv = 1.0 / best;
  return w;
}

// Simulated and Welge recovery at one stock-tank pore volume injected, interpolated between the
// summary lines; the Welge value at the reservoir volume, BW times larger.
struct RecoveryAtOnePv {
  double simulated, analytical;
};
RecoveryAtOnePv recovery_at_one_pv(const std::vector<SummaryRow>& rows, const Welge& w) {
  std::size_t after = 0;
  while (after < rows.size() && rows[after][kWaterInjectedPv] < 1.0) ++after;
  if (after == 0 || after >= rows.size()) return {NAN, NAN};
  const SummaryRow& a = rows[after - 1];
  const SummaryRow& b = rows[after];
  const double t = (1.0 - a[kWaterInjectedPv]) / (b[kWaterInjectedPv] - a[kWaterInjectedPv]);
  const double pressure = a[kAvgPressure] + t * (b[kAvgPressure] - a[kAvgPressure]);
  return {a[kOilRecovery] + t * (b[kOilRecovery] - a[kOilRecovery]),
          w.recovery(1.0 * w.water_fvf(pressure))};
}

// The example's line of 1000 ft cut into `nx` blocks, the producer in the last.
std::string waterflood_in_blocks(const std::string& text, int nx) {
  auto deck = lines_of(text);
  char record[128];
  std::snprintf(record, sizeof record, "%8d%8d%8d", nx, 1, 1);
  set_record(deck, "ONE-DIMENSIONAL WATERFLOOD", 1, record);
  std::snprintf(record, sizeof record, "%8.1f", 1000.0 / nx);
  set_record(deck, "BLOCK SIZE INPUT CODES", 2, record);
  std::snprintf(record, sizeof record,
                "%8d       1       1       1     -11     0.0     0.0     0.0     0.0", nx);
  set_record(deck, "PRD50", 1, record);
  return join_lines(deck);
}

class BuckleyLeverett : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    text_ = new std::string(source_deck(kDeck));
    dir_ = new ScratchDir;
    run_ = new DeckRun(run_deck(*dir_, *text_));
  }
  static void TearDownTestSuite() {
    delete run_;
    delete dir_;
    delete text_;
  }
  static std::string* text_;
  static ScratchDir* dir_;
  static DeckRun* run_;
};
std::string* BuckleyLeverett::text_ = nullptr;
ScratchDir* BuckleyLeverett::dir_ = nullptr;
DeckRun* BuckleyLeverett::run_ = nullptr;

TEST_F(BuckleyLeverett, WelgeSolutionOfTheDeckTables) {
  const Welge w = welge_from_deck(*text_);
  ASSERT_EQ(w.rows.size(), 22u);
  EXPECT_DOUBLE_EQ(w.muo, 2.0);
  EXPECT_DOUBLE_EQ(w.muw, 0.5);
  EXPECT_DOUBLE_EQ(w.swi, 0.2);
  // The tangent touches fw above Swi, and fw' at the front equals the chord slope.
  EXPECT_GT(w.front_sw, 0.4);
  EXPECT_LT(w.front_sw, 0.8);
  EXPECT_NEAR(w.dfw(w.front_sw - 2e-5) * w.breakthrough_pv, 1.0, 0.02);
  EXPECT_NEAR(w.recovery(w.breakthrough_pv), w.breakthrough_pv / 0.8, 1e-3);
}

TEST_F(BuckleyLeverett, RecoveryAtOnePoreVolumeAndBreakthroughMatchWelge) {
  ASSERT_EQ(run_->result.status, 0) << run_->result.err;
  const Welge w = welge_from_deck(*text_);
  const auto rows = summary_rows(run_->summary);
  ASSERT_GT(rows.size(), 20u);

  // Oil recovery at one stock-tank pore volume injected, interpolated between summary lines.
  std::size_t after = 0;
  while (after < rows.size() && rows[after][kWaterInjectedPv] < 1.0) ++after;
  ASSERT_GT(after, 0u);
  ASSERT_LT(after, rows.size());
  const SummaryRow& a = rows[after - 1];
  const SummaryRow& b = rows[after];
  const double t = (1.0 - a[kWaterInjectedPv]) / (b[kWaterInjectedPv] - a[kWaterInjectedPv]);
  const double simulated = a[kOilRecovery] + t * (b[kOilRecovery] - a[kOilRecovery]);
  const double pressure = a[kAvgPressure] + t * (b[kAvgPressure] - a[kAvgPressure]);
  // The column counts stock-tank water; the reservoir volume injected is BW times larger.
  const double analytical = w.recovery(1.0 * w.water_fvf(pressure));
  RecordProperty("recovery_at_1_pv",
                 std::to_string(simulated) + " vs Welge " + std::to_string(analytical));
  EXPECT_NEAR(simulated, analytical, 0.03 * analytical)
      << "simulated " << simulated << ", Welge " << analytical;

  // Breakthrough: the first line producing more than 1 % of the injected water. The
  // upstream-weighted explicit scheme smears the shock over a few blocks, so the water
  // arrives early; 15 % covers that numerical dispersion on 50 blocks.
  std::size_t bt = 0;
  while (bt < rows.size() && rows[bt][kWaterRate] <= 0.01 * rows[bt][kWaterInjectionRate]) ++bt;
  ASSERT_LT(bt, rows.size());
  ASSERT_GT(bt, 2u);
  const double bt_pv = rows[bt][kWaterInjectedPv] * w.water_fvf(rows[bt][kAvgPressure]);
  RecordProperty("breakthrough_pv",
                 std::to_string(bt_pv) + " vs Welge " + std::to_string(w.breakthrough_pv));
  EXPECT_NEAR(bt_pv, w.breakthrough_pv, 0.15 * w.breakthrough_pv)
      << "simulated " << bt_pv << " PV, Welge " << w.breakthrough_pv << " PV";

  // Before breakthrough the producer sees only oil at a steady rate (the first line holds the
  // pressure build-up of the start-up period).
  double mean = 0.0;
  for (std::size_t r = 1; r < bt; ++r) mean += rows[r][kOilRate];
  mean /= double(bt - 1);
  for (std::size_t r = 1; r < bt; ++r)
    EXPECT_NEAR(rows[r][kOilRate], mean, 0.02 * mean) << "summary line " << r + 1;
}

// 200 blocks of 5 ft smear the front over a quarter of the length that 50 blocks do: the
// recovery at one pore volume comes closer to the Welge value, within 1.5 %.
TEST_F(BuckleyLeverett, FinerLineComesCloserToWelge) {
  ASSERT_EQ(run_->result.status, 0) << run_->result.err;
  const Welge w = welge_from_deck(*text_);
  ScratchDir dir;
  const DeckRun fine = run_deck(dir, waterflood_in_blocks(*text_, 200));
  ASSERT_EQ(fine.result.status, 0) << fine.result.err;
  const RecoveryAtOnePv coarse = recovery_at_one_pv(summary_rows(run_->summary), w);
  const RecoveryAtOnePv r = recovery_at_one_pv(summary_rows(fine.summary), w);
  RecordProperty("recovery_at_1_pv_200_blocks",
                 std::to_string(r.simulated) + " vs Welge " + std::to_string(r.analytical));
  EXPECT_LT(std::fabs(r.simulated - r.analytical), std::fabs(coarse.simulated - coarse.analytical))
      << "200 blocks " << r.simulated << ", 50 blocks " << coarse.simulated << ", Welge "
      << r.analytical;
  EXPECT_NEAR(r.simulated, r.analytical, 0.015 * r.analytical);
}

// Every step's summary block, with no maps: the printed oil and water balances stay small.
TEST(BuckleyLeverettBalance, EveryStepKeepsOilAndWaterBalances) {
  auto deck = lines_of(source_deck(kDeck));
  int periods = 0;
  for (std::size_t i = 0; i + 2 < deck.size(); ++i) {
    auto v = numbers_in(deck[i]);
    if (v.size() != 10 || numbers_in(deck[i + 2]).size() != 3) continue;
    // NEWWELLS NSTEP WELLREP, then STEPREP = 1, every map selector 0.
    char record[128];
    std::snprintf(record, sizeof record, "%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d", int(v[0]), int(v[1]),
                  int(v[2]), 1, 0, 0, 0, 0, 0, 0);
    deck[i] = record;
    ++periods;
  }
  ASSERT_EQ(periods, 3);
  ScratchDir dir;
  const DeckRun run = run_deck(dir, join_lines(deck));
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const auto blocks = printed_balances(run.report);
  ASSERT_GT(blocks.size(), 300u);  // one per step
  std::vector<double> times;
  for (const auto& line : lines_of(run.report))
    if (const auto at = line.find("ELAPSED TIME (DAYS)        ="); at != std::string::npos)
      times.push_back(std::strtod(line.c_str() + at + 28, nullptr));
  ASSERT_EQ(times.size(), blocks.size());
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    // Repeated attempts start from the pore volumes and formation volume factors of the
    // rejected one; the deck's step sizes keep even those steps within the bound.
    const double bound = 0.05;
    EXPECT_LE(std::fabs(blocks[b][0]), bound) << "oil balance at day " << times[b];
    EXPECT_LE(std::fabs(blocks[b][2]), bound) << "water balance at day " << times[b];
  }
  EXPECT_EQ(report_maps(run.report, "OIL SATURATION", 50).size(), 1u);  // the initial arrays
}

}  // namespace
}  // namespace quelm::testing
