// Memory the run asks for: a grid refused at its record when its arrays pass what the process
// can take (here an address-space limit set with ulimit), before any file is written, and a
// deck check that reads a large grid without sizing the arrays of the time step.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUELM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUELM_ADDRESS_SANITIZER 1
#endif
#endif

namespace quelm::testing {
namespace {

namespace fs = std::filesystem;

// The deck with its physical line `n` (1-based) replaced.
std::string with_line(std::string deck, int n, const std::string& text) {
  std::size_t start = 0;
  for (int i = 1; i < n; ++i) start = deck.find('\n', start) + 1;
  const std::size_t end = deck.find('\n', start);
  return deck.replace(start, end - start, text);
}

// quelm run in `dir` by the shell after `ulimit -v kilobytes` (RLIMIT_AS); stderr returned.
RunResult run_limited(const fs::path& dir, long kilobytes, const std::string& args = "") {
  RunResult r;
  const std::string err = (dir.parent_path() / (dir.filename().string() + ".stderr")).string();
  const std::string cmd = "cd '" + dir.string() + "' && ulimit -v " + std::to_string(kilobytes) +
                          " && '" QUELM_BINARY "' " + args + " </dev/null >/dev/null 2>'" + err +
                          "'";
  const int rc = std::system(cmd.c_str());
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.err = read_file(err);
  fs::remove(err);
  return r;
}

std::string deck_of(const char* name) {
  return read_file(source_dir() / "tests" / "decks" / name / "BE3.DAT");
}

// wf_small (KMIC 0) with 300 x 300 x 10 blocks needs 1.0 GB: under a 300 MB address space it
// is refused at its grid record, naming the limit, and the folder keeps only the deck; the deck
// as it is (20 x 1 x 1) runs to its end under the same limit.
TEST(MemoryLimits, AGridBeyondTheAddressSpaceLimitIsRefusedBeforeAnyFileIsWritten) {
#if defined(QUELM_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the address sanitizer's shadow memory does not start under a 300 MB limit";
#endif
  constexpr long kLimit = 300 * 1024;  // kB
  ScratchDir big;
  big.write("BE3.DAT", with_line(deck_of("wf_small"), 4, "     300     300      10"));
  const RunResult refused = run_limited(big.path(), kLimit);
  EXPECT_EQ(refused.status, 1);
  const std::string start = "quelm: BE3.DAT line 4: expected a grid whose arrays fit in memory (";
  const std::string end =
      " GB, the address-space limit), found 300 x 300 x 10 blocks needing 1.0 GB\n";
  EXPECT_EQ(refused.err.substr(0, start.size()), start) << refused.err;
  ASSERT_GE(refused.err.size(), end.size()) << refused.err;
  EXPECT_EQ(refused.err.substr(refused.err.size() - end.size()), end) << refused.err;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(big.path())) {
    EXPECT_EQ(entry.path().filename(), "BE3.DAT");
    ++files;
  }
  EXPECT_EQ(files, 1);

  ScratchDir small;
  small.write("BE3.DAT", deck_of("wf_small"));
  const RunResult ran = run_limited(small.path(), kLimit);
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_TRUE(small.exists("WFS.OUT"));
}

// tiny_waterflood on 999 x 999 x 1 blocks (KMIC 0, no snapshots): a run sizes about 0.96 GB,
// the deck check only the arrays its readers fill (about 0.12 GB). The check's peak resident
// memory, the largest of this test's children, stays far below the run's.
TEST(MemoryLimits, TheDeckCheckOfALargeGridSizesOnlyWhatItReads) {
  std::string deck = deck_of("tiny_waterflood");
  deck = with_line(deck, 4, "     999     999       1");
  deck = with_line(deck, 6, "       0       0       0       0");
  // Without KSNAP the snapshot records (lines 7 to 9) are not in the deck.
  std::size_t from = 0;
  for (int i = 1; i < 7; ++i) from = deck.find('\n', from) + 1;
  std::size_t to = from;
  for (int i = 0; i < 3; ++i) to = deck.find('\n', to) + 1;
  deck.erase(from, to - from);
  ScratchDir dir;
  dir.write("BE3.DAT", deck);
  const RunResult check = run_quelm_in(dir.path(), "--check");
  ASSERT_EQ(check.status, 0) << check.err;
  EXPECT_NE(check.out.find("999"), std::string::npos) << check.out;
  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 400L * 1024) << "peak kB of the deck check";  // ru_maxrss in kB
}

}  // namespace
}  // namespace quelm::testing
