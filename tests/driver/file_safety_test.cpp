// The files a run names and writes: output names that stay in the run folder and name a file
// of their own, existing links never followed, a write failure that loses nothing else, and
// messages that show what the deck holds in printable text. Each runs the program on a variant
// of a small deck and checks the deck is never touched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "recordio/recordio.h"
#include "state/run_files.h"
#include "support/test_support.h"

namespace quelm::testing {
namespace {

namespace fs = std::filesystem;

std::string deck_of(const std::string& name) {
  return read_file(source_dir() / "tests" / "decks" / name / "BE3.DAT");
}

// The deck with its physical line `n` (1-based) replaced.
std::string with_line(std::string deck, int n, const std::string& text) {
  std::size_t start = 0;
  for (int i = 1; i < n; ++i) start = deck.find('\n', start) + 1;
  const std::size_t end = deck.find('\n', start);
  return deck.replace(start, end - start, text);
}

// wf_small: report WFS.OUT (line 1), summary WFS.SUM (line 2), snapshot prefix WF (line 8),
// KX 400.0 (line 23); snapshots and a restart deck on.
const std::string kAt = "quelm: BE3.DAT line ";

// Prepares the run folder beside the deck (links, folders, other files) before the run.
using Setup = void (*)(const fs::path&);

struct NameCase {
  const char* what;
  std::string line1, line2;  // the two output names
  Setup setup;
  std::string message;  // the expected stderr, "" for a run that completes
};

std::vector<NameCase> name_cases() {
  const std::string r = "expected a report file name ";
  const std::string s = "expected a summary file name ";
  return {
      // Names that leave the run folder or hold bytes no file name of it has.
      {"deck by a path", "./BE3.DAT", "WFS.SUM", nullptr,
       kAt + "1: " + r + "in the run folder, found \"./BE3.DAT\"\n"},
      {"outside the folder", "../x", "WFS.SUM", nullptr,
       kAt + "1: " + r + "in the run folder, found \"../x\"\n"},
      {"the parent folder", "..", "WFS.SUM", nullptr,
       kAt + "1: " + r + "in the run folder, found \"..\"\n"},
      {"one file by two spellings", "A.OUT", "./A.OUT", nullptr,
       kAt + "2: " + s + "in the run folder, found \"./A.OUT\"\n"},
      {"a snapshot by a path", "./WFSO01.DAT", "WFS.SUM", nullptr,
       kAt + "1: " + r + "in the run folder, found \"./WFSO01.DAT\"\n"},
      {"NUL inside the name", std::string("BE3.DAT\0x", 9), "WFS.SUM", nullptr,
       kAt + "1: " + r + "in the run folder, found \"BE3.DAT\\x00x\"\n"},
      {"control byte", "A\x1b.OUT", "WFS.SUM", nullptr,
       kAt + "1: " + r + "in the run folder, found \"A\\x1b.OUT\"\n"},
      // Names that differ in text but name one existing file.
      {"the run folder's lock", "WFS.OUT", "quelm.lock", nullptr,
       kAt + "2: " + s + "other than quelm.lock, found \"quelm.lock\"\n"},
      {"a hard link to the deck", "LINKED.OUT", "WFS.SUM",
       [](const fs::path& d) { fs::create_hard_link(d / "BE3.DAT", d / "LINKED.OUT"); },
       kAt + "1: " + r + "other than BE3.DAT, found \"LINKED.OUT\", the same file\n"},
      {"summary a hard link to the report", "WFS.OUT", "OTHER.SUM",
       [](const fs::path& d) {
         std::system(("echo old > '" + (d / "WFS.OUT").string() + "'").c_str());
         fs::create_hard_link(d / "WFS.OUT", d / "OTHER.SUM");
       },
       kAt + "2: " + s +
           "different from the report name, found \"OTHER.SUM\", the same file as \"WFS.OUT\"\n"},
      // Existing outputs that are not plain files of their own.
      {"a symbolic link", "MLINE.OUT", "WFS.SUM",
       [](const fs::path& d) { fs::create_symlink("victim.txt", d / "MLINE.OUT"); },
       kAt + "1: " + r + "of a regular file, found \"MLINE.OUT\", which is a symbolic link\n"},
      {"a dangling symbolic link", "WFS.OUT", "WFS.SUM",
       [](const fs::path& d) { fs::create_symlink("nowhere/x", d / "WFS.SUM"); },
       kAt + "2: " + s + "of a regular file, found \"WFS.SUM\", which is a symbolic link\n"},
      {"a folder", "WFS.OUT", "WFS.SUM",
       [](const fs::path& d) { fs::create_directory(d / "WFS.SUM"); },
       kAt + "2: " + s + "of a regular file, found \"WFS.SUM\", which is not a regular file\n"},
      // Legitimate names: plain, different from each other, an old output written afresh, the
      // snapshot prefix WF making WFSO01.DAT ... which no other name is.
      {"plain names", "WFS.OUT", "WFS.SUM", nullptr, ""},
      {"other plain names", "a b.out", "W-F_S.SUM", nullptr, ""},
      {"old outputs", "WFS.OUT", "WFS.SUM",
       [](const fs::path& d) {
         std::system(("echo old > '" + (d / "WFS.OUT").string() + "'").c_str());
         std::system(("echo old > '" + (d / "WFS.SUM").string() + "'").c_str());
       },
       ""},
  };
}

TEST(FileSafety, OutputNamesNameTheirOwnFileInTheRunFolder) {
  const std::string base = deck_of("wf_small");
  for (const NameCase& c : name_cases()) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string deck = with_line(with_line(base, 1, c.line1), 2, c.line2);
    dir.write("BE3.DAT", deck);
    dir.write("victim.txt", "VICTIM\n");
    if (c.setup != nullptr) c.setup(dir.path());
    const RunResult run = run_quelm_in(dir.path());
    EXPECT_EQ(dir.read("BE3.DAT"), deck) << "the deck was written over";
    EXPECT_EQ(dir.read("victim.txt"), "VICTIM\n");
    if (c.message.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, "Stop - Program terminated.\n");
      EXPECT_TRUE(dir.exists("WFSO04.DAT"));
      EXPECT_TRUE(dir.exists("RESTAR3C.DAT"));
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, c.message);
      EXPECT_FALSE(dir.exists("OTNAM.TXT")) << "refused before anything is written";
      // The check gives the same first error.
      EXPECT_EQ(run_quelm_in(dir.path(), "--check").err, c.message);
    }
  }
}

TEST(FileSafety, SnapshotPrefixesThatLeaveTheFolderOrMeetAnOutput) {
  const std::string base = deck_of("wf_small");
  struct Case {
    std::string deck;
    std::string message;
  };
  const Case cases[] = {
      {with_line(base, 8, "/x"),
       kAt + "8: expected a snapshot prefix that makes file names in the run folder, found "
             "\"/x\"\n"},
      {with_line(with_line(base, 2, "WFSO01.DAT"), 8, "WF"),
       kAt + "8: expected a snapshot prefix whose snapshot files cannot overwrite the output file "
             "\"WFSO01.DAT\", found \"WF\"\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("BE3.DAT", c.deck);
    const RunResult run = run_quelm_in(dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
  }
}

// An existing snapshot that links elsewhere is refused at the start, before the run writes
// anything (a link that appears during the run: tests/verification/run_folder_test.cpp).
TEST(FileSafety, ASnapshotLinkIsNotFollowed) {
  ScratchDir dir;
  dir.write("BE3.DAT", deck_of("wf_small"));
  dir.write("victim.txt", "VICTIM\n");
  fs::create_symlink("victim.txt", dir.path() / "WFSO02.DAT");
  const RunResult run = run_quelm_in(dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "quelm: cannot open WFSO02.DAT: it is a symbolic link, which is not followed\n");
  EXPECT_EQ(dir.read("victim.txt"), "VICTIM\n");
  EXPECT_FALSE(dir.exists("WFSO01.DAT"));
  EXPECT_FALSE(dir.exists("WFS.OUT"));
}

// Every entry of a folder: a file by its content, a link by its target, a folder by a mark.
std::map<std::string, std::string> entries_of(const fs::path& dir) {
  std::map<std::string, std::string> found;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (e.is_symlink())
      found[name] = "link to " + fs::read_symlink(e.path()).string();
    else if (e.is_directory())
      found[name] = "a folder";
    else
      found[name] = read_file(e.path());
  }
  return found;
}

// After a good run, a deck the check refuses or an obstacle at any output the run would write
// is refused before any file is opened: every file of the earlier run stays byte for byte, and
// nothing is added (the report's echo up to the fault is not written).
TEST(FileSafety, ARefusedRunLeavesTheEarlierRunsFilesAsTheyAre) {
  const std::string good = deck_of("wf_small");  // KRST 1, snapshots WFSO01 .. WFSO04.DAT
  ScratchDir earlier;
  earlier.write("BE3.DAT", good);
  ASSERT_EQ(run_quelm_in(earlier.path()).status, 0);
  ASSERT_TRUE(earlier.exists("WFSO04.DAT"));
  struct Case {
    const char* what;
    std::string deck;
    void (*setup)(const fs::path&);  // the folder made ready after the copy
    std::string message;             // the start of the expected stderr
  };
  const auto no_restart = [](const fs::path& d) { fs::remove(d / "RESTAR3C.DAT"); };
  const Case cases[] = {
      {"the restart deck of the earlier run, KRST 1", good, nullptr,
       "quelm: cannot create RESTAR3C.DAT: the file already exists\n"},
      {"a grid too large for memory", with_line(good, 4, "     999     999      99"), nullptr,
       kAt + "4: expected a grid whose arrays fit in memory ("},
      {"a fault in the last data period", with_line(good, 121, "     0.0     0.1     2.0"),
       no_restart, kAt + "121: expected DELT0 above 0, found 0\n"},
      {"a dangling link named RESTAR3C.DAT", good,
       [](const fs::path& d) {
         fs::remove(d / "RESTAR3C.DAT");
         fs::create_symlink("gone/RESTAR3C.DAT", d / "RESTAR3C.DAT");
       },
       "quelm: cannot create RESTAR3C.DAT: the name is a symbolic link, which is not followed\n"},
      {"a folder named like the last snapshot", good,
       [](const fs::path& d) {
         fs::remove(d / "RESTAR3C.DAT");
         fs::remove(d / "WFSO04.DAT");
         fs::create_directory(d / "WFSO04.DAT");
       },
       "quelm: cannot open WFSO04.DAT: Is a directory\n"},
      {"OTNAM.TXT a link", good,
       [](const fs::path& d) {
         fs::remove(d / "RESTAR3C.DAT");
         fs::rename(d / "OTNAM.TXT", d / "names.txt");
         fs::create_symlink("names.txt", d / "OTNAM.TXT");
       },
       "quelm: cannot open OTNAM.TXT: it is a symbolic link, which is not followed\n"},
      {"a snapshot that is another name of the report", good,
       [](const fs::path& d) {
         fs::remove(d / "RESTAR3C.DAT");
         fs::remove(d / "WFSO02.DAT");
         fs::create_hard_link(d / "WFS.OUT", d / "WFSO02.DAT");
       },
       "quelm: cannot open WFSO02.DAT: it is the same file as WFS.OUT, which the run has open\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    fs::copy(earlier.path(), dir.path(),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    if (c.setup != nullptr) c.setup(dir.path());
    dir.write("BE3.DAT", c.deck);
    const auto before = entries_of(dir.path());
    const RunResult run = run_quelm_in(dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.substr(0, c.message.size()), c.message) << run.err;
    EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(entries_of(dir.path()) == before) << "a file of the earlier run changed";
  }
  // The check reads the same folder without refusing: the deck is good, the folder is in the
  // way of a run.
  const RunResult check = run_quelm_in(earlier.path(), "--check");
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_NE(check.out.find("quelm: warning: a run in this folder would not start: cannot create "
                           "RESTAR3C.DAT: the file already exists\n"),
            std::string::npos);
}

// A file-size limit (with SIGXFSZ ignored, so that the write fails instead of killing the run)
// that the long report reaches in the middle of the run: exit 1 with the report's failure, the
// report cut back to its last whole record, and OTNAM.TXT and the summary table hold every
// record written until then.
TEST(FileSafety, AWriteFailureMidRunLosesNothingElse) {
  const fs::path expected = source_dir() / "tests" / "decks" / "gascap_flood" / "expected";
  ScratchDir dir;
  dir.write("BE3.DAT", deck_of("gascap_flood"));
  const std::string cmd = "cd '" + dir.path().string() + "' && bash -c \"trap '' XFSZ; ulimit -f " +
                          "150; exec '" QUELM_BINARY "'\" </dev/null >out.txt 2>err.txt";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  const std::string report = dir.read("GASFL.OUT");
  const std::string lines = std::to_string(std::count(report.begin(), report.end(), '\n'));
  EXPECT_EQ(dir.read("err.txt"),
            "quelm: cannot write GASFL.OUT: File too large; the file keeps "
            "its first " +
                lines + " lines, each whole\n");
  EXPECT_EQ(dir.read("out.txt"), "");
  EXPECT_EQ(dir.read("OTNAM.TXT"), read_file(expected / "OTNAM.TXT"));
  const std::string summary = dir.read("GASFL.SUM");
  const std::string full = read_file(expected / "GASFL.SUM");
  EXPECT_GT(crlf_records(summary).size(), 8u) << "summary lines of the steps taken";
  EXPECT_EQ(full.compare(0, summary.size(), summary), 0) << "a prefix of the full table";
  EXPECT_EQ(summary.substr(summary.size() - 2), "\r\n") << "ends with a whole record";
  EXPECT_LE(report.size(), 150u * 1024u);
  EXPECT_GT(report.size(), 100u * 1024u) << "cut back to the last whole record only";
  EXPECT_EQ(report.substr(report.size() - 2), "\r\n") << "the report ends with a whole record";
  const std::string full_report = read_file(expected / "GASFL.OUT");
  EXPECT_EQ(full_report.compare(0, report.size(), report), 0) << "a prefix of the full report";
  EXPECT_FALSE(dir.exists("RESTAR3C.DAT"));
}

// The report on /dev/full fails once; the error path then closes every unit of the run without
// throwing: OTNAM.TXT and the summary keep every record written, the half-written restart deck
// is removed, and the failure is not reported a second time.
TEST(FileSafety, TheErrorPathClosesEveryUnit) {
  using recordio::Status;
  ScratchDir dir;
  const auto at = [&](const char* n) { return (dir.path() / n).string(); };
  RunFiles files;
  dir.write("BE3.DAT", "DECK\n");
  files.deck.open(at("BE3.DAT"), Status::kOld);
  files.report.open("/dev/full", Status::kUnknown);
  files.otnam.open(at("OTNAM.TXT"), Status::kUnknown);
  files.summary.open(at("WFS.SUM"), Status::kUnknown);
  files.restart.create_complete(at("RESTAR3C.DAT"));
  files.otnam.write(QFMT("('  Output Files: ')"));
  files.summary.write(QFMT("('SUMMARY LINE')"));
  files.restart.write(QFMT("('HALF A RESTART DECK')"));
  std::string message;
  try {
    for (int i = 0; i < 100000; ++i) files.report.write(QFMT("(I6)"), i);
  } catch (const RunError& e) {
    message = e.what();
  }
  EXPECT_EQ(message, "cannot write /dev/full: No space left on device");
  EXPECT_NO_THROW(files.report.flush()) << "reported once";
  files.close_all();
  EXPECT_FALSE(files.report.is_open());
  EXPECT_FALSE(files.deck.is_open());
  EXPECT_EQ(dir.read("OTNAM.TXT"), "  Output Files: \r\n");
  EXPECT_EQ(dir.read("WFS.SUM"), "SUMMARY LINE\r\n");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.path()))
    left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"BE3.DAT", "OTNAM.TXT", "WFS.SUM"}));
}

struct MessageCase {
  const char* what;
  std::string deck;
  std::string message;
};

TEST(FileSafety, MessagesShowTheDeckInPrintableText) {
  const std::string base = deck_of("wf_small");
  const MessageCase cases[] = {
      {"empty deck", "",
       kAt + "1: expected a character value for the report file name, found the end of the "
             "file\n"},
      {"NUL inside a token", with_line(base, 4, std::string("      5\0 1       1", 18)),
       kAt + "4: expected an integer for NX, found \"5\\x00\"\n"},
      {"binary bytes", with_line(base, 4, "\x89PNG\r\x1a"),
       kAt + "4: expected an integer for NX, found \"\\x89PNG\\x0d\\x1a\"\n"},
      {"negative KX", with_line(base, 23, "  -400.0"),
       kAt + "23: expected KX of 0 or more, found -400\n"},
      {"KX beyond a 4-byte real", with_line(base, 23, "  -1e309"),
       kAt + "23: expected a real for KX, found \"-1e309\"\n"},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("BE3.DAT", c.deck);
    const RunResult run = run_quelm_in(dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
  }
}

TEST(FileSafety, ADeckThatCannotBeReadGivesTheSystemsReason) {
  {
    ScratchDir dir;
    fs::create_directory(dir.path() / "BE3.DAT");
    const RunResult run = run_quelm_in(dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quelm: cannot read BE3.DAT: Is a directory\n");
  }
  ScratchDir dir;
  dir.write("BE3.DAT", deck_of("wf_small"));
  ::chmod((dir.path() / "BE3.DAT").c_str(), 0);
  RunResult run;
  if (::geteuid() == 0) {
    // The superuser reads a file of mode 000: the run is made as the unprivileged user.
    ::chmod(dir.path().c_str(), 0777);
    const std::string err = (dir.path() / ".stderr").string();
    const std::string cmd = "cd '" + dir.path().string() +
                            "' && setpriv --reuid=65534 --regid=65534 --clear-groups '" QUELM_BINARY
                            "' </dev/null >/dev/null 2>'" +
                            err + "'";
    const int rc = std::system(cmd.c_str());
    run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    run.err = dir.read(".stderr");
  } else {
    run = run_quelm_in(dir.path());
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quelm: cannot open BE3.DAT: Permission denied\n");
}

}  // namespace
}  // namespace quelm::testing
