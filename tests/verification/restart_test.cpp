// Restart continuation: the waterflood example run for half its time writes a restart deck;
// that deck run on for the remaining time ends close to the uninterrupted run.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "verification/verification_support.h"

namespace quelm::testing {
namespace {

constexpr int kBlocks = 50;

// Replaces field `field` (0-based) of the record below the line holding `label`.
void set_field(std::vector<std::string>& deck, std::string_view label, std::size_t field,
               const std::string& value) {
  std::string& record = deck.at(line_with(deck, label) + 1);
  std::istringstream in(record);
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  tokens.at(field) = value;
  record.clear();
  for (const auto& t : tokens) record += "  " + t;
}

// The value printed after `label` in the last summary block of a report.
double last_value(const std::string& report, const std::string& label) {
  double value = NAN;
  for (const auto& line : lines_of(report))
    if (const auto at = line.find(label); at != std::string::npos)
      value = std::strtod(line.c_str() + at + label.size(), nullptr);
  return value;
}

// The printed lines of the map under `heading`, at its first or last printing.
std::vector<std::string> map_lines(const std::string& report, const std::string& heading, bool last,
                                   std::size_t count) {
  const auto lines = lines_of(report);
  std::size_t at = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(heading) != std::string::npos) {
      at = i;
      if (!last) break;
    }
  std::vector<std::string> rows;
  std::size_t values = 0;
  for (std::size_t i = at + 1; i < lines.size() && values < count; ++i)
    if (!numbers_in(lines[i]).empty() && lines[i].find("K =") == std::string::npos) {
      rows.push_back(lines[i]);
      values += numbers_in(lines[i]).size();
    }
  return rows;
}

std::vector<double> map_values(const std::vector<std::string>& rows) {
  std::vector<double> v;
  for (const auto& r : rows)
    for (double x : numbers_in(r)) v.push_back(x);
  return v;
}

constexpr const char* kMaps[] = {"RESERVOIR PRESSURE DISTRIBUTION", "OIL SATURATION",
                                 "WATER SATURATION"};

TEST(Restart, HalfRunPlusRestartedHalfMatchesTheUninterruptedRun) {
  // The wells are defined once, in the first period, and hold for the whole run: a restart
  // deck, whose recurrent data start again from the first period, drives the same wells.
  auto deck = lines_of(source_deck("examples/waterflood/BE3.DAT"));
  ScratchDir full_dir, half_dir, rest_dir;
  const DeckRun full = run_deck(full_dir, join_lines(deck));
  ASSERT_EQ(full.result.status, 0) << full.result.err;

  set_field(deck, "KSNAP KZERO KRST KMIC", 2, "1");
  set_field(deck, "NSTEPMAX DTINC DTDEC TIMEMAX", 3, "435.0");
  const DeckRun half = run_deck(half_dir, join_lines(deck));
  ASSERT_EQ(half.result.status, 0) << half.result.err;
  ASSERT_TRUE(half_dir.exists("RESTAR3C.DAT"));
  const std::string restart_text = half_dir.read("RESTAR3C.DAT");

  const double full_time = last_value(full.report, "ELAPSED TIME (DAYS)        =");
  const double half_time = last_value(half.report, "ELAPSED TIME (DAYS)        =");
  ASSERT_GT(half_time, 400.0);
  auto restart = lines_of(restart_text);
  char remaining[32];
  std::snprintf(remaining, sizeof remaining, "%.2f", full_time - half_time);
  set_field(restart, "NSTEPMAX DTINC DTDEC TIMEMAX", 3, remaining);
  const DeckRun rest = run_deck(rest_dir, join_lines(restart));
  ASSERT_EQ(rest.result.status, 0) << rest.result.err;
  EXPECT_NEAR(last_value(rest.report, "ELAPSED TIME (DAYS)        =") + half_time, full_time, 5.0);

  // The restart carries P, SO and SW only: SG, PBUB, the pore volumes and formation volume
  // factors are evaluated afresh, the step size starts again from the first period's DELT0 and
  // the cumulatives from zero. The restarted half therefore takes other (smaller, then equal)
  // steps, and the explicit saturation front moves a little differently. The ends agree to
  // 0.2 % in average pressure (0.6 psi seen), 1 % in second-half oil (0.25 % seen; the
  // cumulatives print four digits) and 0.005 in every block saturation (0.001 seen).
  const std::string pavg = "CURRENT AVG RES PRESSURE    =";
  EXPECT_NEAR(last_value(rest.report, pavg), last_value(full.report, pavg),
              0.002 * last_value(full.report, pavg));
  const std::string cum = "CUM. OIL PRODUCTION (STB)    =";
  const double second_half = last_value(full.report, cum) - last_value(half.report, cum);
  EXPECT_NEAR(last_value(rest.report, cum), second_half, 0.01 * second_half);
  RecordProperty("pressure", std::to_string(last_value(rest.report, pavg)) + " vs " +
                                 std::to_string(last_value(full.report, pavg)));
  RecordProperty("second_half_oil", std::to_string(last_value(rest.report, cum)) + " vs " +
                                        std::to_string(second_half));
  for (const char* sat : {"OIL SATURATION", "WATER SATURATION"}) {
    const auto a = map_values(map_lines(rest.report, sat, true, kBlocks));
    const auto b = map_values(map_lines(full.report, sat, true, kBlocks));
    ASSERT_EQ(a.size(), std::size_t(kBlocks));
    ASSERT_EQ(b.size(), std::size_t(kBlocks));
    double worst = 0.0;
    for (int i = 0; i < kBlocks; ++i) {
      EXPECT_NEAR(a[i], b[i], 0.005) << sat << " block " << i + 1;
      worst = std::max(worst, std::fabs(a[i] - b[i]));
    }
    RecordProperty(sat, std::to_string(worst));
  }

  // Run as a deck, the restart deck starts from the first run's end: its initial pressure, oil
  // and water maps print as the first run's final maps. The restart deck holds P to two and the
  // saturations to five decimals, so a value that lies on a rounding boundary of the map's
  // fewer digits (2307.4996 written as 2307.50, mapped as 2308.) may move by one unit of the
  // map's last digit; nothing more. (The gas map is not compared: SG restarts as 1 - SO - SW,
  // which the explicit update does not keep at zero.)
  for (const char* heading : kMaps) {
    const auto a = map_values(map_lines(rest.report, heading, false, kBlocks));
    const auto b = map_values(map_lines(half.report, heading, true, kBlocks));
    ASSERT_EQ(a.size(), std::size_t(kBlocks)) << heading;
    ASSERT_EQ(b.size(), std::size_t(kBlocks)) << heading;
    const double unit = std::string(heading) == kMaps[0] ? 1.0 : 0.001;
    for (int i = 0; i < kBlocks; ++i)
      EXPECT_LE(std::fabs(a[i] - b[i]), 1.01 * unit) << heading << " block " << i + 1;
  }
}

TEST(Restart, ARestartDeckWithNoStepsEndsAtOnce) {
  auto deck = lines_of(source_deck("tests/decks/wf_small/BE3.DAT"));
  set_field(deck, "KSNAP KZERO KRST KMIC", 2, "1");
  ScratchDir first_dir, again_dir;
  const DeckRun first = run_deck(first_dir, join_lines(deck));
  ASSERT_EQ(first.result.status, 0) << first.result.err;
  auto restart = lines_of(first_dir.read("RESTAR3C.DAT"));
  set_field(restart, "NSTEPMAX DTINC DTDEC TIMEMAX", 0, "0");
  const DeckRun again = run_deck(again_dir, join_lines(restart));
  ASSERT_EQ(again.result.status, 0) << again.result.err;
  EXPECT_NE(again.result.err.find("NSTEPMAX 0 steps reached"), std::string::npos)
      << again.result.err;
  EXPECT_EQ(again.result.out, "Stop - Program terminated.\n");
  EXPECT_TRUE(summary_rows(again.summary).empty());
  EXPECT_TRUE(printed_balances(again.report).empty());  // no step, so no summary block
  for (const char* heading : kMaps)
    EXPECT_EQ(map_lines(again.report, heading, false, 20),
              map_lines(first.report, heading, true, 20))
        << heading;
}

}  // namespace
}  // namespace quelm::testing
