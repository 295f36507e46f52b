// Refusals made by the driver itself: output names that would overwrite the run's own files,
// and data periods that cannot be stepped. Each runs the program on a variant of a small deck.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace quelm::testing {
namespace {

std::string base_deck() {
  return read_file(source_dir() / "tests" / "decks" / "wf_small" / "BE3.DAT");
}

// The deck with its physical line `n` (1-based) replaced.
std::string with_line(std::string deck, int n, const std::string& text) {
  std::size_t start = 0;
  for (int i = 1; i < n; ++i) start = deck.find('\n', start) + 1;
  const std::size_t end = deck.find('\n', start);
  return deck.replace(start, end - start, text);
}

// Physical line number of the first line that starts with `prefix`, searched from line `from`.
int line_of(const std::string& deck, const std::string& prefix, int from = 1) {
  int n = 1;
  for (std::size_t pos = 0; pos < deck.size(); pos = deck.find('\n', pos) + 1, ++n) {
    if (n >= from && deck.compare(pos, prefix.size(), prefix) == 0) return n;
    if (deck.find('\n', pos) == std::string::npos) break;
  }
  return -1;
}

struct Refusal {
  const char* name;
  std::string deck;
  std::string message;  // the expected stderr line
};

std::vector<Refusal> refusals() {
  const std::string deck = base_deck();
  // The first data period's records follow the DTSUM line.
  const int dtsum = line_of(deck, "     5.0");
  const int period1 = dtsum + 1, steps1 = dtsum + 3;
  const int period2 = line_of(deck, "       0      40");
  const std::string at = "quelm: BE3.DAT line ";
  return {
      {"blank report name", with_line(deck, 1, "            "),
       at + "1: expected the report file name, found a blank name\n"},
      {"report named like the deck", with_line(deck, 1, "BE3.DAT"),
       at + "1: expected a report file name other than BE3.DAT, found \"BE3.DAT\"\n"},
      {"summary named like the names file", with_line(deck, 2, "OTNAM.TXT"),
       at + "2: expected a summary file name other than OTNAM.TXT, found \"OTNAM.TXT\"\n"},
      {"summary named like the restart deck", with_line(deck, 2, "RESTAR3C.DAT"),
       at + "2: expected a summary file name other than RESTAR3C.DAT, found \"RESTAR3C.DAT\"\n"},
      {"report named like the history", with_line(deck, 1, "HISTORY.CSV"),
       at + "1: expected a report file name other than HISTORY.CSV, found \"HISTORY.CSV\"\n"},
      {"summary named like the report", with_line(deck, 2, "WFS.OUT"),
       at + "2: expected a summary file name different from the report name, found \"WFS.OUT\"\n"},
      {"zero first step", with_line(deck, steps1, "     0.0     0.1     4.0"),
       at + std::to_string(steps1) + ": expected DELT0 above 0, found 0\n"},
      {"zero largest step", with_line(deck, steps1, "     1.0     0.1     0.0"),
       at + std::to_string(steps1) + ": expected DTMAX above 0, found 0\n"},
      {"empty later period",
       with_line(
           deck, period2,
           "       0       0       0       0       1       1       1       1       0       0"),
       // A refusal after a record names the record's last line (the data-period record spans two).
       at + std::to_string(period2 + 1) +
           ": expected NSTEP of at least 1 in a later data period, found 0\n"},
      {"transport without its constants", with_line(deck, period1 + 1, "     0.0       1"),
       at + std::to_string(period1 + 1) +
           ": expected KMIC 0: the microbial system cannot be switched on in a data period when "
           "the deck has no microbial parameters (KMIC was not 1 at start-up)\n"},
  };
}

TEST(DriverRefusals, NameTheLineAndWriteNothingAfterTheRefusal) {
  for (const Refusal& r : refusals()) {
    SCOPED_TRACE(r.name);
    ScratchDir dir;
    dir.write("BE3.DAT", r.deck);
    const RunResult run = run_quelm_in(dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, r.message);
    EXPECT_EQ(run.out, "") << "no Stop line after a refusal";
  }
}

TEST(DriverRefusals, BadOutputNamesAreRefusedBeforeAnyFileIsWritten) {
  ScratchDir dir;
  dir.write("BE3.DAT", with_line(base_deck(), 1, "BE3.DAT"));
  const RunResult run = run_quelm_in(dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(dir.exists("OTNAM.TXT"));
  EXPECT_FALSE(dir.exists("WFS.SUM"));
}

TEST(DriverRefusals, MissingDeck) {
  ScratchDir dir;
  const RunResult run = run_quelm_in(dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("BE3.DAT"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace quelm::testing
