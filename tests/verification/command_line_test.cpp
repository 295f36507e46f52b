// The command line and the determinism of a whole run.
#include <filesystem>
#include <map>
#include <regex>

#include "verification/verification_support.h"

namespace quelm::testing {
namespace {

namespace fs = std::filesystem;

TEST(CommandLine, HelpAndVersionExitZeroAndAnythingElseIsAUsageError) {
  ScratchDir dir;
  const RunResult help = run_quelm_in(dir.path(), "--help");
  EXPECT_EQ(help.status, 0);
  for (const char* topic : {"BE3.DAT", "OTNAM.TXT", "RESTAR3C.DAT", "README.md", "docs/"})
    EXPECT_NE(help.out.find(topic), std::string::npos) << topic;
  EXPECT_TRUE(help.err.empty());

  const RunResult version = run_quelm_in(dir.path(), "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("quelm 1.0.0"), std::string::npos);

  for (const char* args : {"--bogus", "BE3.DAT", "--help --version", "-h", "--version x"}) {
    SCOPED_TRACE(args);
    const RunResult bad = run_quelm_in(dir.path(), args);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("usage: quelm"), std::string::npos);
    EXPECT_TRUE(bad.out.empty());
  }
  // No option reads or writes a file: the folder stays empty.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// --precision goes with every other option, before or after it.
TEST(CommandLine, PrecisionCombinesWithEveryOptionAndRefusesOtherValues) {
  ScratchDir dir;
  const RunResult help = run_quelm_in(dir.path(), "--precision double --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--precision single|double"), std::string::npos);
  EXPECT_EQ(run_quelm_in(dir.path(), "--version --precision=single").status, 0);
  for (const char* args : {"--precision", "--precision quad", "--precision=", "--help --precision",
                           "--precision double --bogus", "--precision double --help --version"}) {
    SCOPED_TRACE(args);
    const RunResult bad = run_quelm_in(dir.path(), args);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("usage: quelm"), std::string::npos);
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The deck check reads the deck in either precision: the same summary, and JSON of the same
// shape whose reals carry the digits of the mode (0.02 ft is 0.0199999996 as a float).
TEST(CommandLine, TheDeckCheckWorksTheSameInBothPrecisions) {
  ScratchDir dir;
  dir.write("BE3.DAT", source_deck("tests/verification/decks/lab_core/BE3.DAT"));
  const RunResult single = run_quelm_in(dir.path(), "--check");
  const RunResult twice = run_quelm_in(dir.path(), "--check --precision double");
  ASSERT_EQ(single.status, 0) << single.err;
  ASSERT_EQ(twice.status, 0) << twice.err;
  EXPECT_EQ(single.out, twice.out);
  const RunResult json_single = run_quelm_in(dir.path(), "--precision single --check --json");
  const RunResult json_double = run_quelm_in(dir.path(), "--precision double --check --json");
  ASSERT_EQ(json_single.status, 0);
  ASSERT_EQ(json_double.status, 0);
  EXPECT_NE(json_single.out.find("0.0199999996"), std::string::npos);
  EXPECT_EQ(json_double.out.find("0.0199999996"), std::string::npos);
  EXPECT_NE(json_double.out.find("0.02"), std::string::npos);
  const std::regex number(R"(-?[0-9][0-9.eE+-]*)");
  EXPECT_EQ(std::regex_replace(json_single.out, number, "#"),
            std::regex_replace(json_double.out, number, "#"));
}

std::map<std::string, std::string> files_of(const ScratchDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    files[entry.path().filename().string()] = read_file(entry.path());
  return files;
}

// The microbial line exercises the transport, snapshots and the restart deck as well.
TEST(Determinism, TheSameDeckRunTwiceWritesByteIdenticalFiles) {
  for (const char* deck :
       {"tests/decks/microbe_line/BE3.DAT", "tests/decks/gascap_2layer/BE3.DAT"}) {
    SCOPED_TRACE(deck);
    ScratchDir first, second;
    const std::string text = source_deck(deck);
    ASSERT_EQ(run_deck(first, text).result.status, 0);
    ASSERT_EQ(run_deck(second, text).result.status, 0);
    const auto a = files_of(first), b = files_of(second);
    ASSERT_GE(a.size(), 4u);
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, content] : a) {
      ASSERT_TRUE(b.count(name)) << name;
      EXPECT_TRUE(content == b.at(name)) << name << " differs between the two runs";
    }
  }
}

}  // namespace
}  // namespace quelm::testing
