// Warnings of the deck check: each fault of a deck that reads through, shown on a small deck,
// with the line it names; the run prints the same lines once at start-up on standard error.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace quelm::testing {
namespace {

// One replacement in a deck's text. Both strings omit the final newline, which edited() adds; an
// inner newline lets one edit span several lines, as the table cases do to turn two rows into one.
struct Edit {
  std::string from;  // a whole deck line
  std::string to;
};

// Reads a deck from the source tree and applies the edits in order, so a later edit searches the
// text that earlier ones left. The deck file itself is not changed. Throws when an edit does not
// match exactly once, so that a changed deck fails the test here instead of quietly checking an
// unedited text.
std::string edited(const std::string& deck_path, const std::vector<Edit>& edits) {
  std::string text = read_file(source_dir() / deck_path);
  for (const Edit& e : edits) {
    // The newline ties the match to the end of a line: `from` has to carry the line's exact
    // spacing and any trailing words, such as "DELT0 DTMIN DTMAX, days".
    const std::string from = e.from + "\n";
    const std::size_t at = text.find(from);
    // The second search starts one character past the first hit, so any further occurrence counts
    // as ambiguous and is refused.
    if (at == std::string::npos || text.find(from, at + 1) != std::string::npos)
      throw std::runtime_error("no single line " + e.from);
    // The newline taken out with `from` is put back after `to`. Where `from` holds two lines and
    // `to` one, the lines below move up by one, which shifts the line numbers a warning would name
    // there.
    text.replace(at, from.size(), e.to + "\n");
  }
  return text;
}

// The warning lines of `quelm --check` (after the summary, on standard output).
std::vector<std::string> check_warnings(const ScratchDir& dir, const std::string& deck) {
  // The deck stays in the folder after the call, so a caller can start a run on the same text.
  dir.write("BE3.DAT", deck);
  const RunResult r = run_quelm_in(dir.path(), "--check");
  // These expectations do not stop the function: a failed check still returns the lines it
  // printed, and the caller's comparison shows them too.
  EXPECT_EQ(r.status, 0) << r.err;
  // Without --json the warnings belong on standard output, so standard error has to stay empty.
  EXPECT_EQ(r.err, "");
  std::vector<std::string> warnings;
  // Keeps the printed order, which the callers compare as well; a line counts only if the prefix
  // stands at its very start.
  for (const std::string& line : lines_of(r.out))
    if (line.rfind("quelm: warning: ", 0) == 0) warnings.push_back(line);
  return warnings;
}

const char* const kTiny = "tests/decks/tiny_waterflood/BE3.DAT";
// A line of 78 columns holding NSTEPMAX 1000 first and TIMEMAX 360 fourth. Ten blanks put before
// it move its last value to column 88, the column that the case of a value beyond column 80
// expects.
const char* const kStepLimits =
    "    1000       1.5       0.5     360.0      50.0     1.0E6     500.0    5000.0";
const char* const kFirstSteps = "     1.0       0.1       5.0              DELT0 DTMIN DTMAX, days";
const char* const kSecondSteps =
    "     5.0       0.1      10.0              DELT0 DTMIN DTMAX, days";

struct Case {
  const char* name;
  const char* deck;
  // Empty to check the deck as it stands.
  std::vector<Edit> edits;
  // The full expected lines in printed order; empty where the check must stay silent.
  std::vector<std::string> warnings;
};

// Silent cases sit beside the faults to mark where a warning ends. With TIMEMAX 9999 the periods
// run out at day 505 and NSTEPMAX 1000 gets there, so the check warns; 50 steps of at most 10 days
// cover only 500 days, so it does not. Likewise a QOSP of -20 is reported on its own but not
// beside a total rate of 30.
TEST(DeckWarnings, EachFaultIsOneLineNamingItsDeckLine) {
  const std::string w = "quelm: warning: BE3.DAT line ";
  // The numbers in the messages follow from the edits: SO 0.85 + SW 0.2 gives 1.05 in all 10
  // blocks, and SO 0.8 + SW 0.24 gives 1.04 in the two blocks changed. The line numbers count in
  // the edited deck.
  const Case cases[] = {
      {"untouched deck", kTiny, {}, {}},
      {"periods end before TIMEMAX",
       kTiny,
       {{kStepLimits,
         "    1000       1.5       0.5    9999.0      50.0     1.0E6     500.0    5000.0"}},
       {w + "81: the data periods end at day 505 (NSTEP x DELT0 of each), not after TIMEMAX "
            "9999, and NSTEPMAX 1000 allows the steps to get there: unless a stopping rule ends "
            "the run first, it will stop there with an error for lack of a data period; add a "
            "data period or lower TIMEMAX"}},
      {"NSTEPMAX ends the run before the periods do",
       kTiny,
       {{kStepLimits,
         "      50       1.5       0.5    9999.0      50.0     1.0E6     500.0    5000.0"}},
       {}},
      {"DTMIN above DTMAX",
       kTiny,
       {{kFirstSteps, "     1.0       2.0       0.5"}},
       {w + "72: DTMIN 2 is above DTMAX 0.5: every step is cut to DTMAX and none is ever "
            "repeated, whatever DSMAX and DPMAX"}},
      {"DELT0 outside the bounds",
       kTiny,
       {{kSecondSteps, "    20.0       0.1      10.0"}},
       {w + "83: DELT0 20 is outside DTMIN 0.1 to DTMAX 10"}},
      {"a value beyond column 80",
       kTiny,
       {{kStepLimits, std::string(10, ' ') + kStepLimits}},
       {w + "65: a value reaches column 88: the restart deck copies columns 1-80 only, so a "
            "restart would lose it; break the line"}},
      {"pressure injector below the reservoir",
       kTiny,
       {{"       1       1       1       1       2       0.0     -50.0       0.0       0.0",
         "       1       1       1       1     -12       0.0     -50.0       0.0       0.0"},
        {"    0.25       0.0    4000.0              RW SKIN BHFP", "    0.25       0.0    1800.0"}},
       {w + "77: pressure-specified injector INJ has BHFP 1800 psia in layer 1, below the "
            "initial pressure 2000 psia of its block: it would produce instead of inject"}},
      {"tables end below the initial pressure",
       kTiny,
       {{"  2000.0                                  pressure of layer 1, psia", "  5600.0"}},
       {w + "47: the oil table ends at 5000 psia, below the initial pressure 5600 psia of "
            "block (1,1,1): above its last row every property keeps the last row's value",
        w + "51: the water table ends at 5000 psia, below the initial pressure 5600 psia of "
            "block (1,1,1): above its last row every property keeps the last row's value",
        w + "55: the gas table ends at 5000 psia, below the initial pressure 5600 psia of "
            "block (1,1,1): above its last row every property keeps the last row's value"}},
      {"microbes switched on with nothing injected",
       "tests/decks/microbe_line/BE3.DAT",
       {{"     8.0     0.4", "     0.0     0.0"}},
       {w + "116: this data period switches the microbial system on (KMIC 1), but no water "
            "injector carries a nutrient or microbe concentration (CINJ) while it stays on"}},
      {"a two-row oil table",
       kTiny,
       {{"  2500.0      1.50     1.025       0.0\n"
         "  5000.0      1.50     1.000       0.0                    at PTABMAX: last row",
         "  5000.0      1.50     1.000       0.0"}},
       {w + "45: the oil table has two rows: the slope of a volume factor or solution ratio is 0 "
            "at the first row and interpolated between the rows, so between them the "
            "compressibility is on average half what the rows give; give three rows or more"}},
      {"two-row water and gas tables",
       kTiny,
       {{"  2500.0      0.50     1.010       0.0\n  5000.0      0.50     1.000       0.0",
         "  5000.0      0.50     1.000       0.0"},
        {"  2500.0    0.0176    0.0059    3.0E-6\n  5000.0    0.0240    0.0032    3.0E-6",
         "  5000.0    0.0240    0.0032    3.0E-6"}},
       {w + "49: the water and gas tables have two rows: the slope of a volume factor or solution "
            "ratio is 0 at the first row and interpolated between the rows, so between them the "
            "compressibility is on average half what the rows give; give three rows or more"}},
      {"two-row tables whose columns do not change",
       "tests/verification/decks/lab_core/BE3.DAT",
       {},
       {}},
      {"uniform saturations above 1",
       kTiny,
       {{"    0.80      0.20       0.0              SO SW (SG is derived)",
         "    0.85      0.20       0.0"}},
       {w + "61: the initial saturations of block (1,1,1) add up to 1.05 (SO 0.85 + SW 0.2 + SG "
            "0), 10 blocks above 1: the fluids in place count more than the pores hold and the "
            "balances are off from the start; give SO + SW + SG at most 1"}},
      {"saturations above 1 in two blocks of a per-block map",
       "tests/decks/gascap_2layer/BE3.DAT",
       {{"    0.76    0.76    0.76    0.76    0.76    0.76    0.76    0.76    0.76    0.76",
         "    0.76    0.76    0.80    0.80    0.76    0.76    0.76    0.76    0.76    0.76"}},
       {w + "107: the initial saturations of block (3,1,2) add up to 1.04 (SO 0.8 + SW 0.24 + SG "
            "0), 2 blocks above 1: the fluids in place count more than the pores hold and the "
            "balances are off from the start; give SO + SW + SG at most 1"}},
      {"rates of the wrong sign",
       kTiny,
       {{"       1       1       1       1       2       0.0     -50.0       0.0       0.0",
         "       1       1       1       1       2       0.0      80.0       0.0       0.0"},
        {"      10       1       1       1     -11       0.0       0.0       0.0       0.0",
         "      10       1       1       1       1     -20.0       0.0       0.0       0.0"}},
       {w + "76: water injector INJ (type 2) has QWSP 80, a production rate: it would produce "
            "instead of inject; an injection rate is negative",
        w + "79: rate producer PROD (type 1) has QOSP -20, an injection rate: it would inject "
            "instead of produce; a production rate is positive"}},
      {"a total rate controls the producer",
       kTiny,
       {{"      10       1       1       1     -11       0.0       0.0       0.0       0.0",
         "      10       1       1       1       1     -20.0       0.0       0.0      30.0"}},
       {}},
      {"no permeability across the row",
       kTiny,
       {{"   200.0                                  KY", "     0.0"}},
       {w + "76: well INJ has no productivity in any completed layer (KY is 0 in its blocks): it "
            "will never flow",
        w + "79: well PROD has no productivity in any completed layer (KY is 0 in its blocks): it "
            "will never flow"}},
      {"a rate well below the negligible productivity, a pressure well still flowing",
       kTiny,
       {{"   200.0                                  KX", "   0.001"},
        {"   200.0                                  KY", "   0.001"}},
       {w + "76: well INJ has negligible productivity in every completed layer (largest PID "
            "1.92455e-05, at or below the 0.0001 a completion needs to take a share of a "
            "specified rate): it will never flow"}},
  };
  for (const Case& c : cases) {
    // Adds the case's name to a failure message, since the comparison below is the same line for
    // every case.
    SCOPED_TRACE(c.name);
    // A new folder for each case, so no file of an earlier case can add a warning.
    ScratchDir dir;
    // Compares whole lists: a missing, extra, reworded or reordered warning fails the case.
    EXPECT_EQ(check_warnings(dir, edited(c.deck, c.edits)), c.warnings);
  }
}

// The run warns once at start-up, before it reads anything for itself, and still runs.
TEST(DeckWarnings, TheRunPrintsTheSameLinesOnceOnStandardError) {
  ScratchDir dir;
  const std::string deck = edited(kTiny, {{kSecondSteps, "    20.0       0.1      10.0"}});
  const std::vector<std::string> warnings = check_warnings(dir, deck);
  // Stops the test unless there is one warning; otherwise two empty lists would pass the last
  // comparison.
  ASSERT_EQ(warnings.size(), 1u);
  const RunResult run = run_quelm_in(dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Stop - Program terminated.\n");
  // The whole of standard error is compared, so a warning printed twice or any other message
  // fails.
  EXPECT_EQ(lines_of(run.err), warnings);
}

// With --json the document stays whole on standard output; the warnings go beside it.
TEST(DeckWarnings, JsonKeepsTheWarningsOnStandardError) {
  ScratchDir dir;
  dir.write("BE3.DAT", edited(kTiny, {{kSecondSteps, "    20.0       0.1      10.0"}}));
  const RunResult r = run_quelm_in(dir.path(), "--check --json");
  EXPECT_EQ(r.status, 0);
  // Searches the whole document, so the word must not appear even inside a JSON value.
  EXPECT_EQ(r.out.find("warning"), std::string::npos);
  // rfind from position 0 matches only at the start, so the warning has to be the first thing on
  // standard error.
  EXPECT_EQ(r.err.rfind("quelm: warning: BE3.DAT line 83: DELT0 20", 0), 0u) << r.err;
}

}  // namespace
}  // namespace quelm::testing
