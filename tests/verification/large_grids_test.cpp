// Grids beyond one row of two layers: the quarter five-spot keeps its material balances on
// every step, the water of an injector completed in every sand of the layered cross-section
// reaches the producer first through the most permeable sand, and a conservative slug through
// that cross-section never exceeds the injected concentration.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "verification/verification_support.h"

namespace quelm::testing {
namespace {

constexpr const char* kFiveSpot = "bench/fivespot/BE3.DAT";
constexpr const char* kCrossSection = "bench/meor_xsection/BE3.DAT";

// Rewrites the first record of every data period: WELLREP, STEPREP and the map selectors
// P SO SW SG PBUB CONC given per period (a value below 0 keeps the deck's).
void set_period_records(std::vector<std::string>& deck, const std::vector<std::vector<int>>& set) {
  std::size_t period = 0;
  for (std::size_t i = 0; i + 2 < deck.size(); ++i) {
    auto v = numbers_in(deck[i]);
    if (v.size() != 10 || numbers_in(deck[i + 2]).size() != 3) continue;
    const std::vector<int>& s = set.at(std::min(period, set.size() - 1));
    std::string record;
    for (int f = 0; f < 10; ++f) {
      char field[16];
      const int value = f >= 2 && s[f - 2] >= 0 ? s[f - 2] : int(v[f]);
      std::snprintf(field, sizeof field, "%8d", value);
      record += field;
    }
    deck[i] = record;
    ++period;
  }
}

TEST(LargeGrids, FiveSpotBalancesStaySmallOnEverySummaryBlock) {
  auto deck = lines_of(source_deck(kFiveSpot));
  set_period_records(deck, {{0, 1, 0, 0, 0, 0, 0, 0}});
  ScratchDir dir;
  const DeckRun run = run_deck(dir, join_lines(deck));
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const auto blocks = printed_balances(run.report);
  ASSERT_GE(blocks.size(), 200u);  // one per step
  for (std::size_t b = 0; b < blocks.size(); ++b)
    for (int phase = 0; phase < 3; ++phase)
      EXPECT_LT(std::fabs(blocks[b][phase]), 0.1)
          << "summary block " << b + 1 << ", phase " << phase;
}

TEST(LargeGrids, WaterReachesTheProducerFirstThroughTheMostPermeableSand) {
  auto deck = lines_of(source_deck(kCrossSection));
  set_period_records(deck, {{1, -1, -1, -1, -1, -1, -1, -1}});
  // KX by layer, the record after the rock input codes.
  const auto kx = numbers_in(deck.at(line_with(deck, "POROSITY, KX") + 3));
  ASSERT_EQ(kx.size(), 10u);
  const int most = int(std::max_element(kx.begin(), kx.end()) - kx.begin()) + 1;
  ScratchDir dir;
  const DeckRun run = run_deck(dir, join_lines(deck));
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  // The producer's completion rows of each well report: "(11X,A5,1X,3I3,2F8.0,F7.3,3F9.0,...)".
  std::map<int, int> first_wet;  // layer -> well report at which its water-oil ratio passes 1
  int report = 0;
  for (const auto& line : lines_of(run.report)) {
    if (line.find("WELL REPORT FOR ALL ACTIVE WELLS") != std::string::npos) ++report;
    if (line.size() < 76 || line.compare(11, 5, "OP-01") != 0) continue;
    const int k = std::stoi(line.substr(23, 3));
    const double qo = std::stod(line.substr(49, 9)), qw = std::stod(line.substr(67, 9));
    if (qo > 0.0 && qw / qo > 1.0 && !first_wet.count(k)) first_wet[k] = report;
  }
  ASSERT_FALSE(first_wet.empty()) << "no layer of the producer watered out";
  const auto first = std::min_element(first_wet.begin(), first_wet.end(),
                                      [](auto& a, auto& b) { return a.second < b.second; });
  EXPECT_EQ(first->first, most) << "layer " << first->first << " at well report " << first->second;
}

TEST(LargeGrids, ConservativeSlugNeverExceedsTheInjectedConcentration) {
  auto deck = lines_of(source_deck(kCrossSection));
  // No growth, decay, clogging, gas, chemotaxis or tumbling: nutrient and microbes are tracers.
  set_record(deck, "MICROBES:", 1, "    66.8    0.38     0.0");
  set_record(deck, "MICROBES:", 2, "     0.0     0.0     1.0   0.001    30.0");
  set_record(deck, "MICROBES:", 3, "     0.0     1.2     0.0");
  set_record(deck, "MICROBES:", 4, "     0.0");
  set_record(deck, "MICROBES:", 6, "     0.0");
  // The concentration maps after every step of the slug and of the post-flush.
  set_period_records(deck, {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 1}});
  const auto slug = numbers_in(deck.at(line_with(deck, "SLUG WELLS:") + 14));
  ASSERT_EQ(slug.size(), 2u);
  ScratchDir dir;
  const DeckRun run = run_deck(dir, join_lines(deck));
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const char* names[2] = {"NUTRIENT CONCENTRATION", "MICROBE CONCENTRATION"};
  for (int c = 0; c < 2; ++c) {
    const auto maps = report_maps(run.report, names[c], 1000);
    ASSERT_GE(maps.size(), 140u) << names[c];
    double peak = 0.0;
    for (const auto& map : maps) {
      ASSERT_EQ(map.size(), 1000u);
      peak = std::max(peak, *std::max_element(map.begin(), map.end()));
    }
    EXPECT_GT(peak, 0.5 * slug[c]) << names[c] << ": the slug entered the rock";
    EXPECT_LE(peak, slug[c] + 0.0005) << names[c];
  }
}

}  // namespace
}  // namespace quelm::testing
