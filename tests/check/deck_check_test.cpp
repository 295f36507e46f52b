// quelm --check: the whole deck read by the run's readers, no step taken, no file written; the
// summary of a good deck, the run's own first error for a bad one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace quelm::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> deck_lines(const std::string& name) {
  std::istringstream in(read_file(source_dir() / "tests" / "decks" / name / "BE3.DAT"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

TEST(DeckCheckTest, SummaryOfAGoodDeckAndNothingWritten) {
  ScratchDir dir;
  dir.write("BE3.DAT", join(deck_lines("wf_small")));
  const RunResult r = run_quelm_in(dir.path(), "--check");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char* part :
       {"title: SMALL WATERFLOOD: 20 BLOCKS, DEAD OIL, RATE INJECTOR, EXPLICIT BHP PRODUCER\n",
        "grid: 20 x 1 x 1 blocks\n", "switches: KSNAP 1, KZERO 0, KRST 1, KMIC 0\n",
        "data periods: 3 (lines 105 to 121)\n",
        "  period 1 (lines 105-115): NSTEP 4, DELT0 1 days, KMIC 0, 2 wells\n",
        "    WI-1: water injector (type 2) at column 1, row 1, layer 1\n",
        "    PX-20: pressure producer (explicit) (type -1) at column 20, row 1, layer 1\n",
        "  period 3 (lines 119-121): NSTEP 10, DELT0 1 days, KMIC 0, wells unchanged\n",
        "report WFS.OUT, summary WFS.SUM\n", "snapshots WFSO01.DAT, WFSO02.DAT, ... every ",
        "restart deck RESTAR3C.DAT"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\nin:\n" << r.out;
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"BE3.DAT"});

  const RunResult j = run_quelm_in(dir.path(), "--check --json");
  EXPECT_EQ(j.status, 0) << j.err;
  EXPECT_EQ(j.out.rfind("{\"format\":\"quelm-deck\",", 0), 0u);
  EXPECT_NE(j.out.find("\"names\":{\"report\":\"WFS.OUT\",\"summary\":\"WFS.SUM\"}"),
            std::string::npos);
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"BE3.DAT"});
}

// RHOMIC and GASNUT in the units the model takes them in, whatever the report's echo labels.
TEST(DeckCheckTest, SummaryGivesTheMicrobialUnitsTheModelTakes) {
  ScratchDir dir;
  dir.write("BE3.DAT", join(deck_lines("microbe_line")));
  const RunResult r = run_quelm_in(dir.path(), "--check");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("microbial constants, in the units the model takes them:\n"
                       "  RHOMIC 62 mg/ml, the concentration unit (a biomass density of 1.1 g/cm3 "
                       "is 1100; lb/ft3 x 16.0185)\n"
                       "  GASNUT 0.2 ft3 of gas per (mg/ml x ft3) of nutrient consumed (a gas "
                       "yield in ft3/lb x 0.062428)\n"),
            std::string::npos)
      << r.out;
  dir.write("BE3.DAT", join(deck_lines("wf_small")));  // KMIC 0: no microbial section
  EXPECT_EQ(run_quelm_in(dir.path(), "--check").out.find("RHOMIC"), std::string::npos);
}

// The check reads the folder of a finished run as well: what would stop a run there is a
// warning of the check (exit 0, the JSON whole on stdout) and the run's error at its start.
TEST(DeckCheckTest, WarnsOfWhatWouldStopARunInTheFolder) {
  ScratchDir dir;
  dir.write("BE3.DAT", join(deck_lines("wf_small")));  // KRST = 1
  const std::string warning =
      "quelm: warning: a run in this folder would not start: cannot create RESTAR3C.DAT: the "
      "file already exists\n";
  EXPECT_EQ(run_quelm_in(dir.path(), "--check").out.find("would not start"), std::string::npos);
  dir.write("RESTAR3C.DAT", "from an earlier run\n");
  const RunResult r = run_quelm_in(dir.path(), "--check");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(warning), std::string::npos) << r.out;
  const RunResult j = run_quelm_in(dir.path(), "--check --json");
  EXPECT_EQ(j.status, 0) << j.err;
  EXPECT_EQ(j.err, warning);
  EXPECT_EQ(j.out.substr(j.out.size() - 2), "}\n");
  EXPECT_EQ(dir.read("RESTAR3C.DAT"), "from an earlier run\n");
  auto left = files_in(dir.path());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"BE3.DAT", "RESTAR3C.DAT"}));
}

// Each bad deck fails the check with exactly the first error line of a run, and the check
// leaves the folder as it found it.
TEST(DeckCheckTest, FirstErrorIsTheRunsError) {
  const std::vector<std::string> good = deck_lines("wf_small");
  struct Case {
    const char* what;
    std::vector<std::string> deck;
  };
  std::vector<Case> cases;
  {
    std::vector<std::string> d = good;
    d[3] = "      2O       1       1";  // a letter in NX
    cases.push_back({"letter in a number", d});
  }
  cases.push_back({"deck ends inside the initial data",
                   std::vector<std::string>(good.begin(), good.begin() + 60)});
  cases.push_back({"deck ends inside a well definition",
                   std::vector<std::string>(good.begin(), good.begin() + 113)});
  cases.push_back({"deck ends before the first period",
                   std::vector<std::string>(good.begin(), good.begin() + 104)});
  {
    std::vector<std::string> d = good;
    d[117] = "     0.0     0.1     2.0";  // DELT0 of period 2
    cases.push_back({"zero DELT0 in a later period", d});
  }
  for (const Case& c : cases) {
    ScratchDir run_dir, check_dir;
    run_dir.write("BE3.DAT", join(c.deck));
    check_dir.write("BE3.DAT", join(c.deck));
    const RunResult run = run_quelm_in(run_dir.path());
    const RunResult check = run_quelm_in(check_dir.path(), "--check");
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(check.status, 1) << c.what;
    EXPECT_EQ(check.err.rfind("quelm: BE3.DAT line ", 0), 0u) << c.what << ": " << check.err;
    EXPECT_EQ(check.err, run.err) << c.what;
    EXPECT_EQ(check.out, "") << c.what;
    EXPECT_EQ(files_in(check_dir.path()), std::vector<std::string>{"BE3.DAT"}) << c.what;
    EXPECT_EQ(files_in(run_dir.path()), std::vector<std::string>{"BE3.DAT"}) << c.what;
  }
}

// The run stops at TIMEMAX before it needs the third period, so a third period cut short goes
// unnoticed by a run; the check reads to the end of the deck and refuses it.
TEST(DeckCheckTest, IncompleteTrailingPeriodIsRefused) {
  const std::vector<std::string> good = deck_lines("wf_small");
  const std::vector<std::string> cut(good.begin(), good.begin() + 120);
  ScratchDir dir;
  dir.write("BE3.DAT", join(cut));
  const RunResult check = run_quelm_in(dir.path(), "--check");
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.err,
            "quelm: BE3.DAT line 120: expected a real for DELT0, found the end of the file\n");
  // The run needs no more than two periods, but a deck the check refuses is not run.
  const RunResult run = run_quelm_in(dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, check.err);
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"BE3.DAT"});
}

// Every field of a data period comes back under its name with the value read, the unused real
// left out of the value tree but not out of the positions: a field read into the wrong member
// or captured from the wrong one shows as a swapped value.
TEST(DeckCheckTest, JsonOfADataPeriodHoldsEachFieldAsRead) {
  std::vector<std::string> lines = deck_lines("tiny_waterflood");
  lines[69] = "       1       7       1       0       1       0       1       0       1       0";
  lines[70] = "     3.5       0";
  lines[71] = "     0.5      0.25       2.0";
  ScratchDir dir;
  dir.write("BE3.DAT", join(lines));
  const RunResult j = run_quelm_in(dir.path(), "--check --json");
  ASSERT_EQ(j.status, 0) << j.err;
  for (const char* part :
       {"\"periods\":[{\"first_line\":70,\"last_line\":80,\"NEWWELLS\":1,\"NSTEP\":7,"
        "\"WELLREP\":1,\"STEPREP\":0,\"PRINT_P\":1,\"PRINT_SO\":0,\"PRINT_SW\":1,"
        "\"PRINT_SG\":0,\"PRINT_PBUB\":1,\"PRINT_CONC\":0,\"KMIC\":0,\"DELT0\":0.5,"
        "\"DTMIN\":0.25,\"DTMAX\":2,\"wells\":[{",
        "\"periods[0].the_unused_real_of_the_data_period\":[71,6,8],"
        "\"periods[0].KMIC\":[71,16,16],\"periods[0].DELT0\":[72,6,8],"
        "\"periods[0].DTMIN\":[72,15,18],\"periods[0].DTMAX\":[72,26,28]"})
    EXPECT_NE(j.out.find(part), std::string::npos) << part;
}

// A title holding a Latin-1 degree sign, a UTF-8 letter and a UTF-8 letter cut at column 80:
// the letter is kept, each byte that is not UTF-8 becomes \u00XX (its Latin-1 reading), so the
// document stays valid JSON.
TEST(DeckCheckTest, JsonOfATitleThatIsNotUtf8) {
  std::vector<std::string> lines = deck_lines("wf_small");
  std::string title =
      "AT 60\xb0"
      "F, CAF\xc3\xa9";
  title += std::string(79 - title.size(), ' ') + "\xc3";
  lines[2] = title;
  ScratchDir dir;
  dir.write("BE3.DAT", join(lines));
  const RunResult j = run_quelm_in(dir.path(), "--check --json");
  EXPECT_EQ(j.status, 0) << j.err;
  const std::string expected =
      "\"title\":\"AT 60\\u00b0F, CAF\xc3\xa9" + std::string(79 - 14, ' ') + "\\u00c3\"";
  EXPECT_NE(j.out.find(expected), std::string::npos) << j.out.substr(0, 300);
  std::size_t high = 0;
  for (const char c : j.out) high += static_cast<unsigned char>(c) >= 0x80 ? 1 : 0;
  EXPECT_EQ(high, 2u) << "only the two bytes of the whole letter";
}

TEST(DeckCheckTest, MissingDeckAndUnknownOption) {
  ScratchDir dir;
  const RunResult check = run_quelm_in(dir.path(), "--check");
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.err, "quelm: cannot open BE3.DAT: no such file\n");
  EXPECT_TRUE(files_in(dir.path()).empty());
  EXPECT_EQ(run_quelm_in(dir.path(), "--check --yaml").status, 2);
}

}  // namespace
}  // namespace quelm::testing
