// What a user watching a run sees: a run stopped by a signal keeps whole, consistent files and
// says where it stopped; a run that ends early says why; the warnings speak only when the run
// goes wrong; quelm RUN_FOLDER runs there.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <thread>

#include "verification/verification_support.h"

namespace quelm::testing {
namespace {

namespace fs = std::filesystem;

// The TOL1 stall deck made long and well-behaved: TOL1 0, no ratio limit, a period far beyond
// a TIMEMAX that a million steps of at most 0.1 day take to reach, and a restart deck asked
// for (some 20 s of run if nothing stops it).
std::string long_deck() {
  auto deck = lines_of(source_deck("tests/decks/tol1_drift/BE3.DAT"));
  set_record(deck, "OPTION SWITCHES", 1, "       0       0       1       0");
  set_record(deck, "NSTEPMAX DTINC", 1,
             "  999999     1.5     0.5 99999.0   1.0E9   1.0E9   500.0  5000.0");
  set_record(deck, "METHOD MITR", 1, "       2     100     1.3    0.01     0.0    0.05    50.0");
  set_record(deck, "WATERFLOOD:", 2,
             "       1 9000000       0       0       0       0       0       0       0       0");
  set_record(deck, "WATERFLOOD:", 4, "     0.1    0.05     0.1");
  return join_lines(deck);
}

// Waits until the summary table holds `rows` lines; false after 30 s.
bool wait_for_summary_rows(const ScratchDir& dir, std::size_t rows) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (dir.exists("TOLONE.SUM") && summary_rows(dir.read("TOLONE.SUM")).size() >= rows)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

bool ends_with_record_end(const std::string& text) {
  return text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
}

// Every line after the five heading statements is one whole summary line.
void expect_whole_summary_lines(const std::string& summary) {
  EXPECT_TRUE(ends_with_record_end(summary));
  const auto lines = lines_of(summary);
  ASSERT_GT(lines.size(), 10u);
  for (std::size_t i = 10; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].size(), 110u) << "summary line " << i + 1 << ": " << lines[i];
    EXPECT_EQ(numbers_in(lines[i]).size(), static_cast<std::size_t>(kSummaryColumns));
  }
}

TEST(StopSignal, EndsTheRunAfterItsStepWithWholeConsistentFiles) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    ScratchDir dir;
    dir.write("BE3.DAT", long_deck());
    Child run(dir);
    ASSERT_TRUE(wait_for_summary_rows(dir, 2));
    run.signal(sig);
    EXPECT_EQ(run.wait(), 128 + sig);

    const std::string err = dir.read(".stderr");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(err, m,
                                 std::regex("quelm: interrupted at step (\\d+), day ([0-9.]+): the "
                                            "report and the summary table hold every step up "
                                            "to it\n")))
        << err;
    const int step = std::stoi(m[1]);
    const double day = std::stod(m[2]);
    EXPECT_EQ(dir.read(".stdout"), "");
    EXPECT_FALSE(dir.exists("RESTAR3C.DAT")) << "no restart deck from a run that did not end";
    EXPECT_EQ(lines_of(dir.read("OTNAM.TXT")).size(), 3u);

    // The report closes with the final summary block of the step where the run stopped.
    const std::string report = dir.read("TOLONE.OUT");
    EXPECT_TRUE(ends_with_record_end(report));
    const auto records = crlf_records(report);
    std::size_t last = records.size();
    while (last > 0 && records[last - 1].find("ELAPSED TIME (DAYS)") == std::string::npos) --last;
    ASSERT_GT(last, 0u);
    --last;
    const auto figures = numbers_in(records[last].substr(records[last].find('=') + 1));
    EXPECT_NEAR(figures.at(0), day, 0.006);
    EXPECT_NE(records[last].find("TIME STEP NUMBER            =" +
                                 std::string(5 - std::to_string(step).size(), ' ') +
                                 std::to_string(step)),
              std::string::npos)
        << records[last];
    EXPECT_NE(line_with(records, "END OF REPORT", last), records.size());

    // The summary table holds whole lines, the last one at or before the stop.
    const std::string summary = dir.read("TOLONE.SUM");
    expect_whole_summary_lines(summary);
    const auto rows = summary_rows(summary);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_LE(rows.back()[0], step);
    EXPECT_LE(rows.back()[1], day + 0.006);
  }
}

TEST(StopSignal, AKilledRunKeepsWholeSummaryLines) {
  ScratchDir dir;
  dir.write("BE3.DAT", long_deck());
  Child run(dir);
  ASSERT_TRUE(wait_for_summary_rows(dir, 3));
  run.signal(SIGKILL);
  EXPECT_EQ(run.wait(), -SIGKILL);
  expect_whole_summary_lines(dir.read("TOLONE.SUM"));
  EXPECT_TRUE(ends_with_record_end(dir.read("TOLONE.OUT")));
}

// --progress with standard error in a file: plain lines, at most one a second, then the stop.
TEST(Progress, AskedForGivesPlainLinesAtMostOnceASecond) {
  ScratchDir dir;
  dir.write("BE3.DAT", long_deck());
  Child run(dir, "--progress");
  ASSERT_TRUE(wait_for_summary_rows(dir, 2));
  std::this_thread::sleep_for(std::chrono::milliseconds(2300));
  run.signal(SIGINT);
  EXPECT_EQ(run.wait(), 128 + SIGINT);
  const auto lines = lines_of(dir.read(".stderr"));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_LE(lines.size(), 4u) << "more than one line a second";
  const std::regex progress(
      "quelm: step \\d+, day [0-9.]+ of 99999 \\([0-9.]+ %\\), DELT [0-9.e+-]+, elapsed "
      "0:0[0-9], about [0-9:]+ left");
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    EXPECT_TRUE(std::regex_match(lines[i], progress)) << lines[i];
  EXPECT_EQ(lines.back().rfind("quelm: interrupted at step ", 0), 0u);
  EXPECT_EQ(dir.read(".stdout"), "");
}

// A run that ends before TIMEMAX says which limit, and the day and step agree with the final
// summary block of the report.
TEST(EndReason, NamesTheLimitWithTheDayAndStepOfTheFinalReport) {
  const struct {
    const char* deck;
    const char* label;   // the title card of the NSTEPMAX record
    const char* limits;  // the NSTEPMAX record
    const char* why;
    const char* report_message;
  } cases[] = {
      {"examples/gascap/BE3.DAT", "NSTEPMAX",
       "     400     1.5     0.5   180.0    50.0    700.0  1000.0  5000.0",
       "of TIMEMAX 180: GOR limit 700 SCF/STB exceeded", "MAXIMUM GOR HAS BEEN EXCEEDED"},
      {"tests/decks/tiny_waterflood/BE3.DAT", "STEP LIMITS",
       "    1000       1.5       0.5     360.0       0.5     1.0E6     500.0    5000.0",
       "of TIMEMAX 360: WOR limit 0.5 STB/STB exceeded", "MAXIMUM WOR HAS BEEN EXCEEDED"},
      {"tests/decks/tiny_waterflood/BE3.DAT", "STEP LIMITS",
       "    1000       1.5       0.5     360.0      50.0     1.0E6    2000.0    5000.0",
       "of TIMEMAX 360: average pressure below the minimum PAVGMIN 2000 psia",
       "MINIMUM AVERAGE RESERVOIR PRESSURE WAS NOT"},
      {"tests/decks/tiny_waterflood/BE3.DAT", "STEP LIMITS",
       "       7       1.5       0.5     360.0      50.0     1.0E6     500.0    5000.0",
       "of TIMEMAX 360: NSTEPMAX 7 steps reached", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    auto deck = lines_of(source_deck(c.deck));
    set_record(deck, c.label, 1, c.limits);
    ScratchDir dir;
    const DeckRun run = run_deck(dir, join_lines(deck));
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        run.result.err, m,
        std::regex("quelm: the run ended at day ([0-9.]+) \\(step (\\d+)\\) (.*)\n")))
        << run.result.err;
    EXPECT_EQ(m[3].str(), c.why);
    const auto records = crlf_records(run.report);
    std::size_t last = records.size();
    while (last > 0 && records[last - 1].find("ELAPSED TIME (DAYS)") == std::string::npos) --last;
    ASSERT_GT(last, 0u);
    const std::string& line = records[last - 1];
    EXPECT_NEAR(numbers_in(line.substr(line.find('=') + 1)).at(0), std::stod(m[1]), 0.006);
    const std::size_t number = line.find("TIME STEP NUMBER");
    EXPECT_EQ(numbers_in(line.substr(line.find('=', number) + 1)).at(0), std::stoi(m[2]));
    if (c.report_message != nullptr) {
      EXPECT_NE(run.report.find(c.report_message), std::string::npos);
    }
  }
}

// The examples run without a word on standard error, each with the options its folder gives;
// the reference decks kept in tests/decks say only what is true of them (microbe_line is left
// out: its dead oil and gas-free brine cannot hold the gas its microbes make, which its
// whole-run gas line says).
TEST(RunWarnings, TheExamplesAreSilentAndTheReferenceDecksTrue) {
  std::vector<std::pair<fs::path, std::string>> cases;  // folder, what standard error holds
  for (const auto& entry : fs::directory_iterator(source_dir() / "examples"))
    if (fs::exists(entry.path() / "BE3.DAT")) cases.emplace_back(entry.path(), "");
  EXPECT_GE(cases.size(), 5u);
  cases.emplace_back(source_dir() / "tests/decks/wf_small", "");
  // Its NSTEPMAX ends it by design, and the run says which limit; its saturation limits hold
  // oil the flow would take out of blocks, 1.8 % of its oil in 16 steps, which the whole-run
  // oil line says.
  cases.emplace_back(
      source_dir() / "tests/decks/gascap_2layer",
      "quelm: warning: the whole-run oil balance is off by +1.76 % of the initial oil in place "
      "plus injection: 0.0799258 million STB in place at the end, against 0.0785069 million STB "
      "from initial in place + injected - produced; the saturation limits added +0.00141883 "
      "million STB\n"
      "quelm: the run ended at day 11.45 (step 16) of TIMEMAX 500: NSTEPMAX 16 steps reached\n");
  for (const auto& [folder, err] : cases) {
    SCOPED_TRACE(folder.string());
    const fs::path options = folder / "options";
    std::string args = fs::exists(options) ? read_file(options) : "";
    while (!args.empty() && (args.back() == '\n' || args.back() == ' ')) args.pop_back();
    ScratchDir dir;
    const DeckRun run = run_deck(dir, read_file(folder / "BE3.DAT"), args);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.err, err);
  }
}

// A core of 0.6 md whose injected microbes clog the injector's slice: once PID / KFAC falls
// below the negligible productivity the rate injector stops, and the run says so once, with the
// step, the day and KFAC, though it stays clogged to the end.
TEST(RunWarnings, ARateInjectorStoppedByCloggingIsToldOnce) {
  auto deck = lines_of(source_deck("tests/verification/decks/lab_core/BE3.DAT"));
  for (std::size_t k = 2; k <= 4; ++k) set_record(deck, "POROSITY AND PERMEABILITY", k, "0.6");
  set_record(deck, "MICROBIAL CONSTANTS", 1, "  1100.0     0.5     0.0");
  set_record(deck, "MICROBIAL CONSTANTS", 2, "   200.0     0.0     1.0     0.0    50.0");
  set_record(deck, "WELLS: INJECTOR AT 1 FT/DAY", 5, "    10.0     5.0");
  ScratchDir dir;
  const DeckRun run = run_deck(dir, join_lines(deck), "--precision double");
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const std::string told =
      "quelm: warning: step 13, day 0.12: rate water injector INJ-1 stops: clogging (KFAC 1.777) "
      "has brought the productivity PID / KFAC of every completion below 0.0001: it injects "
      "nothing while they stay so";
  const auto err = lines_of(run.result.err);
  EXPECT_EQ(std::count(err.begin(), err.end(), told), 1) << run.result.err;
  // It injected until then and nothing after: the pore volumes injected stop growing.
  const auto rows = summary_rows(run.summary);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_GT(rows.front()[kWaterInjectedPv], 0.0);
  EXPECT_EQ(rows.front()[kWaterInjectedPv], rows.back()[kWaterInjectedPv]);
}

// The TOL1 stall deck with a fixed OMEGA: the solver converges and the water adds up, so
// neither the solver warning nor the oil or water balance warning is printed.
TEST(RunWarnings, AFixedOmegaClearsTheSolverAndWaterWarnings) {
  auto deck = lines_of(source_deck("tests/decks/tol1_drift/BE3.DAT"));
  set_record(deck, "METHOD MITR", 1, "       2     100     1.3    0.01     0.0    0.05    50.0");
  ScratchDir dir;
  const DeckRun run = run_deck(dir, join_lines(deck));
  ASSERT_EQ(run.result.status, 0);
  EXPECT_EQ(run.report.find("WAS NOT REACHED"), std::string::npos);
  for (const char* absent : {"pressure solver", "oil balance", "water balance"})
    EXPECT_EQ(run.result.err.find(absent), std::string::npos) << absent << ": " << run.result.err;
}

// quelm RUN_FOLDER: the deck and every output in that folder, whatever the working directory.
TEST(RunFolder, RunsAndChecksInTheFolderGiven) {
  ScratchDir here, there;
  there.write("BE3.DAT", source_deck("tests/decks/tiny_waterflood/BE3.DAT"));
  const RunResult check = run_quelm_in(here.path(), "--check '" + there.path().string() + "'");
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_NE(check.out.find("reads through to its end"), std::string::npos);
  // The quoted folder built by appending: GCC 12 sees a false overlap in "'" + string.
  std::string quoted_folder = "'";
  quoted_folder += there.path().string();
  quoted_folder += "'";
  const RunResult run = run_quelm_in(here.path(), quoted_folder);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Stop - Program terminated.\n");
  for (const char* name : {"OTNAM.TXT", "TINY.OUT", "TINY.SUM", "RESTAR3C.DAT"})
    EXPECT_TRUE(there.exists(name)) << name;
  EXPECT_TRUE(fs::is_empty(here.path()));

  for (const std::string& args : {std::string("no-such-folder"), std::string("--check BE3.DAT"),
                                  there.path().string() + " " + there.path().string()}) {
    SCOPED_TRACE(args);
    const RunResult bad = run_quelm_in(there.path(), args);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("usage: quelm"), std::string::npos);
  }
}

}  // namespace
}  // namespace quelm::testing
