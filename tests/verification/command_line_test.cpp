// The command line and the determinism of a whole run.
#include <filesystem>
#include <map>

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
