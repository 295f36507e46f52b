// The round-off warning on whole runs: silent where the run's reals resolve the flow that the
// wells drive (a shut-in's relaxation, the first steps of a refined grid, long lines), said at
// the first step of a laboratory core in single precision, and the same advice from a single
// and a double run of one deck.
#include <cmath>
#include <string>

#include "verification/verification_support.h"

namespace quelm::testing {
namespace {

constexpr const char* kRoundOff = "the flow is dominated by round-off";
constexpr const char* kAdviseDouble = "; run with --precision double\n";
constexpr const char* kBeyondAnyReal =
    "; the deck's pressure differences are too small for any real\n";

// Replaces the one occurrence of `from` in `text`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  EXPECT_EQ(text.find(from), std::string::npos) << from;
  return text;
}

double final_recovery(const std::string& summary) {
  const auto rows = summary_rows(summary);
  return rows.empty() ? NAN : rows.back()[kOilRecovery];
}

// A 10 ft sand pack flooded at 1 ft/day, then shut in for a day with only the producer open
// at its bottom-hole pressure: the pressures relax to it within the first shut-in step and the
// flows left are round-off. Single and double precision end at the same recovery.
TEST(RoundOffWarning, ASandPackShutInWithTheProducerOpenIsSilent) {
  const std::string deck = source_deck("tests/verification/decks/sand_pack_shut_in/BE3.DAT");
  ScratchDir single_dir, double_dir;
  const DeckRun single_run = run_deck(single_dir, deck);
  const DeckRun double_run = run_deck(double_dir, deck, "--precision double");
  ASSERT_EQ(single_run.result.status, 0) << single_run.result.err;
  ASSERT_EQ(double_run.result.status, 0) << double_run.result.err;
  EXPECT_EQ(single_run.result.err, "");
  EXPECT_EQ(double_run.result.err, "");
  EXPECT_NEAR(final_recovery(single_run.summary), final_recovery(double_run.summary),
              0.01 * final_recovery(double_run.summary));
}

// A quarter five-spot of 30 x 30 x 3 blocks whose first steps of 0.001 day leave most faces
// untouched by the pressure pulse: the faces that carry the flow are resolved.
TEST(RoundOffWarning, TheFirstStepsOfARefinedFiveSpotAreSilent) {
  ScratchDir dir;
  const DeckRun run =
      run_deck(dir, source_deck("tests/verification/decks/refined_five_spot/BE3.DAT"));
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.result.err, "");
}

// The laboratory core of the double-precision example, run in single precision: said at the
// first step, and the double run it asks for is silent.
TEST(RoundOffWarning, TheTrueSizeCoreInSinglePrecisionIsWarnedAtTheFirstStep) {
  const std::string deck = source_deck("examples/microbial_core_double/BE3.DAT");
  ScratchDir single_dir, double_dir;
  const DeckRun single_run = run_deck(single_dir, deck);
  ASSERT_EQ(single_run.result.status, 0) << single_run.result.err;
  const std::string first = lines_of(single_run.result.err).at(0) + "\n";
  EXPECT_EQ(first.rfind("quelm: warning: step 1: pressure differences between neighbouring "
                        "blocks (median 0.0",
                        0),
            0u)
      << first;
  EXPECT_NE(first.find(" single-precision steps at 1500 psia: the flow is dominated by round-off" +
                       std::string(kAdviseDouble)),
            std::string::npos)
      << first;
  const DeckRun double_run = run_deck(double_dir, deck, "--precision double");
  ASSERT_EQ(double_run.result.status, 0) << double_run.result.err;
  EXPECT_EQ(double_run.result.err, "");
}

// Lines of 999 blocks, each deck run in both precisions: the advice of the single run is what
// the double run bears out.
TEST(RoundOffWarning, ALineOf999BlocksGetsTheSameAdviceInBothPrecisions) {
  const std::string core = source_deck("tests/verification/decks/line_999/BE3.DAT");
  // The field-scale line of the whole-run cases: 20 ft blocks, 200 STB/D, a few steps.
  std::string field = source_deck("tests/decks/waterflood_1d/BE3.DAT");
  field = replaced(field, "\n      50       1       1\n", "\n     999       1       1\n");
  field = replaced(field, "      50       1       1       1     -11",
                   "     999       1       1       1     -11");
  field = replaced(field, "    5000     1.5     0.5   870.0", "    5000     1.5     0.5    0.25");
  struct Case {
    const char* what;
    std::string deck;
    const char* single_says;  // nullptr: silent
    const char* double_says;
  };
  const Case cases[] = {
      {"a field-scale line", field, nullptr, nullptr},
      {"a laboratory line at 1 ft/day: a double resolves it", core, kAdviseDouble, nullptr},
      {"the same line at 1E-9 of the rate: no real resolves it",
       replaced(core, "-4.09788E-4 ", "-4.098E-13 "), kBeyondAnyReal, kBeyondAnyReal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool in_double : {false, true}) {
      SCOPED_TRACE(in_double ? "double" : "single");
      ScratchDir dir;
      const DeckRun run = run_deck(dir, c.deck, in_double ? "--precision double" : "");
      ASSERT_EQ(run.result.status, 0) << run.result.err;
      const char* says = in_double ? c.double_says : c.single_says;
      std::string warning;
      for (const std::string& line : lines_of(run.result.err))
        if (line.find(kRoundOff) != std::string::npos) warning += line + "\n";
      if (says == nullptr) {
        EXPECT_EQ(warning, "");
      } else {
        EXPECT_EQ(warning.rfind("quelm: warning: step 1: ", 0), 0u) << warning;
        EXPECT_GE(warning.size(), std::string(says).size());
        EXPECT_NE(warning.find(says), std::string::npos) << warning;
      }
    }
  }
}

}  // namespace
}  // namespace quelm::testing
