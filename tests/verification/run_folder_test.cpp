// A run folder under the faults of a shared machine: a second run started in it, the deck
// deleted, replaced or edited while the run goes, the run killed at any point, an obstacle that
// appears at a later output. The run keeps its folder to itself, finishes with the outputs of an
// undisturbed run, and a killed run leaves files that each end on a whole record.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <thread>

#include "verification/verification_support.h"

namespace quelm::testing {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// The TOL1 drift deck made long and steady (TOL1 0, steps of at most 0.1 day) with a snapshot
// every `interval` days and a restart deck: TIMEMAX 6000 takes about a second.
std::string slow_deck(const char* timemax = "  6000.0", const char* interval = "   600.0",
                      const char* nstepmax = "  999999") {
  auto deck = lines_of(source_deck("tests/decks/tol1_drift/BE3.DAT"));
  set_record(deck, "OPTION SWITCHES", 1, "       1       0       1       0");
  set_record(
      deck, "NSTEPMAX DTINC", 1,
      std::string(nstepmax) + "     1.5     0.5" + timemax + "   1.0E9   1.0E9   500.0  5000.0");
  set_record(deck, "METHOD MITR", 1, "       2     100     1.3    0.01     0.0    0.05    50.0");
  set_record(deck, "WATERFLOOD:", 2,
             "       1 9000000       0       0       0       0       0       0       0       0");
  set_record(deck, "WATERFLOOD:", 4, "     0.1    0.05     0.1");
  const auto at = deck.begin() + static_cast<long>(line_with(deck, "OPTION SWITCHES")) + 2;
  deck.insert(at, {"SNAPSHOT FILE PREFIX AND INTERVAL (DAYS)", "TW", interval});
  return join_lines(deck);
}

// Waits until `name` exists in `dir`; false after 30 s.
bool wait_for(const ScratchDir& dir, const std::string& name) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!dir.exists(name)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Every file the run wrote (the deck and the child's standard streams aside).
Files outputs_of(const ScratchDir& dir) {
  Files files;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name != "BE3.DAT" && name != ".stdout" && name != ".stderr") files[name] = dir.read(name);
  }
  return files;
}

// The outputs of an undisturbed run of `deck`, with its standard error.
struct Reference {
  Files files;
  std::string err;
};
Reference reference_run(const std::string& deck) {
  ScratchDir dir;
  dir.write("BE3.DAT", deck);
  Reference r;
  const RunResult run = run_quelm_in(dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  r.files = outputs_of(dir);
  r.err = run.err;
  return r;
}

const std::regex kHeld(
    "quelm: another run holds this folder \\(process (\\d+), started "
    "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ, quelm\\.lock\\): wait for it to end, or run in "
    "another folder\n");

TEST(RunFolder, ASecondRunInTheFolderIsRefusedWhileTheFirstRuns) {
  ScratchDir dir;
  dir.write("BE3.DAT", slow_deck(" 90000.0"));
  Child first(dir);
  ASSERT_TRUE(wait_for(dir, "TWSO01.DAT"));
  for (const char* args : {"", "--precision double", "--check"}) {
    SCOPED_TRACE(args);
    const RunResult second = run_quelm_in(dir.path(), args);
    EXPECT_EQ(second.status, 1);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(second.err, m, kHeld)) << second.err;
    EXPECT_EQ(std::stol(m[1]), first.pid());
    EXPECT_EQ(second.out, "");
  }
  ASSERT_TRUE(first.running());
  first.signal(SIGTERM);
  EXPECT_EQ(first.wait(), 128 + SIGTERM);
  EXPECT_FALSE(dir.exists("quelm.lock")) << "a run that ends removes its lock";

  // A killed run leaves its lock file, which the next run takes over.
  fs::remove(dir.path() / "TWSO01.DAT");
  Child killed(dir);
  const pid_t holder = killed.pid();
  ASSERT_TRUE(wait_for(dir, "TWSO01.DAT"));
  killed.signal(SIGKILL);
  EXPECT_EQ(killed.wait(), -SIGKILL);
  ASSERT_TRUE(dir.exists("quelm.lock"));
  EXPECT_EQ(dir.read("quelm.lock").rfind(std::to_string(holder) + " ", 0), 0u);
  dir.write("BE3.DAT", slow_deck("   600.0"));
  const RunResult after = run_quelm_in(dir.path());
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_FALSE(dir.exists("quelm.lock"));
}

// The deck is read whole at the start: deleting it, saving a new one over it the way editors
// do (a new file renamed over the name) or writing into it changes nothing of the run, whose
// later snapshots may take the deck's inode.
TEST(RunFolder, TheDeckDeletedReplacedOrEditedMidRunChangesNothing) {
  const std::string deck = slow_deck();
  const Reference expected = reference_run(deck);
  ASSERT_EQ(expected.files.count("TWSO09.DAT"), 1u) << "snapshots after the disturbance";
  const std::string other = slow_deck("   100.0", "    10.0");
  using Disturb = void (*)(const ScratchDir&, const std::string&);
  const std::pair<const char*, Disturb> cases[] = {
      {"deleted",
       [](const ScratchDir& d, const std::string&) { fs::remove(d.path() / "BE3.DAT"); }},
      {"replaced",
       [](const ScratchDir& d, const std::string& text) {
         d.write("BE3.DAT.new", text);
         fs::rename(d.path() / "BE3.DAT.new", d.path() / "BE3.DAT");
       }},
      {"edited in place",
       [](const ScratchDir& d, const std::string& text) {
         std::ofstream(d.path() / "BE3.DAT", std::ios::binary | std::ios::trunc) << text;
       }},
  };
  for (const auto& [what, disturb] : cases) {
    SCOPED_TRACE(what);
    ScratchDir dir;
    dir.write("BE3.DAT", deck);
    Child run(dir);
    ASSERT_TRUE(wait_for(dir, "TWSO01.DAT"));
    ASSERT_TRUE(run.running()) << "the run ended before the deck was touched";
    disturb(dir, other);
    EXPECT_EQ(run.wait(), 0) << dir.read(".stderr");
    EXPECT_EQ(dir.read(".stderr"), expected.err);
    const Files got = outputs_of(dir);
    for (const auto& [name, text] : expected.files) {
      const auto it = got.find(name);
      ASSERT_NE(it, got.end()) << name << " was not written";
      EXPECT_TRUE(it->second == text) << name << " differs from the undisturbed run's";
    }
    EXPECT_EQ(got.size(), expected.files.size());
  }
}

bool ends_whole(const std::string& text) {
  return text.empty() || text.compare(text.size() - 2, 2, "\r\n") == 0;
}

// SIGKILL at points from the start-up to the restart deck: every file ends on a whole record
// and is the start of the undisturbed run's file, OTNAM.TXT is whole once the report exists, and
// the next run in the folder removes the partial restart decks of dead processes only, and
// writes the undisturbed run's files.
TEST(RunFolder, AKilledRunLeavesWholeRecordsAndTheNextRunClearsItsPartialFiles) {
  const std::string deck = slow_deck();
  const Reference expected = reference_run(deck);
  for (const int ms : {0, 2, 20, 150, 400, 700, 900}) {
    SCOPED_TRACE(ms);
    ScratchDir dir;
    dir.write("BE3.DAT", deck);
    {
      Child run(dir);
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      run.signal(SIGKILL);
      run.wait();
    }
    const Files left = outputs_of(dir);
    if (left.count("TOLONE.OUT") != 0) {
      ASSERT_EQ(left.count("OTNAM.TXT"), 1u);
      EXPECT_EQ(left.at("OTNAM.TXT"), expected.files.at("OTNAM.TXT"));
    }
    for (const auto& [name, text] : left) {
      if (name == "quelm.lock" || name.ends_with(".partial")) continue;
      // The kernel writes a block page by page and stops at a kill, so the history, written
      // record by record, may hold the start of the record being written when the kill came.
      if (name != "HISTORY.CSV") {
        EXPECT_TRUE(ends_whole(text)) << name;
      }
      ASSERT_EQ(expected.files.count(name), 1u) << name;
      const std::string& full = expected.files.at(name);
      EXPECT_EQ(full.compare(0, text.size(), text), 0)
          << name << " is not a start of the full file";
    }
  }
  // Partial restart decks: of a dead process (removed), of a live one, and names that only
  // look alike (kept).
  ScratchDir dir;
  dir.write("BE3.DAT", deck);
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string d = std::to_string(dead), live = std::to_string(getpid());
  const std::vector<std::string> removed = {"RESTAR3C.DAT." + d + ".0.partial",
                                            "RESTAR3C.DAT." + d + ".12.partial"};
  const std::vector<std::string> kept = {
      "RESTAR3C.DAT." + live + ".0.partial", "RESTAR3C.DAT." + d + ".x.partial",
      "RESTAR3C.DAT." + d + ".0.partial.keep", "OTHER." + d + ".0.partial"};
  for (const auto& name : removed) dir.write(name, "HALF A RESTART DECK\n");
  for (const auto& name : kept) dir.write(name, "KEEP\n");
  const RunResult run = run_quelm_in(dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  for (const auto& name : removed) EXPECT_FALSE(dir.exists(name)) << name;
  for (const auto& name : kept) EXPECT_EQ(dir.read(name), "KEEP\n") << name;
  Files got = outputs_of(dir);
  for (const auto& name : kept) got.erase(name);
  EXPECT_TRUE(got == expected.files);
}

// What appears in the way of a later output while the run goes fails the run there, cleanly:
// the files hold every whole record written until then, the link's target is untouched.
TEST(RunFolder, AnObstacleThatAppearsMidRunStopsTheRunWhenItsFileFallsDue) {
  ScratchDir dir;
  dir.write("BE3.DAT", slow_deck());
  dir.write("victim.txt", "VICTIM\n");
  Child run(dir);
  ASSERT_TRUE(wait_for(dir, "TWSO01.DAT"));
  ASSERT_FALSE(dir.exists("TWSO09.DAT"));
  fs::create_symlink("victim.txt", dir.path() / "TWSO09.DAT");
  EXPECT_EQ(run.wait(), 1);
  EXPECT_EQ(dir.read(".stderr"),
            "quelm: cannot open TWSO09.DAT: it is a symbolic link, which is not followed\n");
  EXPECT_EQ(dir.read("victim.txt"), "VICTIM\n");
  EXPECT_TRUE(dir.exists("TWSO08.DAT"));
  EXPECT_TRUE(ends_whole(dir.read("TOLONE.OUT")));
  EXPECT_TRUE(ends_whole(dir.read("TOLONE.SUM")));
  EXPECT_FALSE(dir.exists("RESTAR3C.DAT"));
}

// The share done is of the simulated time, even when NSTEPMAX, which would end this run at day
// 15000 of 20000, is the nearer limit by the step count.
TEST(RunFolder, TheProgressLineGivesTheShareOfSimulatedTime) {
  ScratchDir dir;
  dir.write("BE3.DAT", slow_deck(" 20000.0", "  2000.0", "  150000"));
  Child run(dir, "--progress");
  ASSERT_TRUE(wait_for(dir, ".stderr"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (dir.read(".stderr").find('\n') == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  run.signal(SIGINT);
  run.wait();
  const std::regex line("quelm: step (\\d+), day ([0-9.]+) of 20000 \\(([0-9.]+) %\\), .*");
  std::smatch m;
  const auto lines = lines_of(dir.read(".stderr"));
  ASSERT_GE(lines.size(), 1u);
  ASSERT_TRUE(std::regex_match(lines[0], m, line)) << lines[0];
  const double day = std::stod(m[2]), percent = std::stod(m[3]);
  EXPECT_NEAR(percent, day / 20000.0 * 100.0, 0.051);
  EXPECT_GT(std::stod(m[1]) / 150000.0 * 100.0, percent + 0.1) << "the steps' share is larger";
}

}  // namespace
}  // namespace quelm::testing
