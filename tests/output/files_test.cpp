// Snapshot files and the restart deck, written by name in the working directory.
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "output/output.h"
#include "output/output_fixture.h"
#include "recordio/run_error.h"

namespace quelm::output_test {
namespace {

TEST_F(OutputTest, SnapshotNamesFollowTheTableThenKeepCounting) {
  s->SNAPPREFIX = {'A', 'B'};
  struct Case {
    int nsnap;
    const char* name;
  };
  for (const Case c : {Case{1, "ABSO01.DAT"}, Case{9, "ABSO09.DAT"}, Case{40, "ABSO40.DAT"},
                       Case{41, "ABSO41.DAT"}, Case{99, "ABSO99.DAT"}, Case{100, "ABSO100.DAT"}})
    EXPECT_EQ(snapshot_file_name(*s, c.nsnap), c.name);
}

// 25 x 1 x 2: two rows of three lines (10, 10, 5 values); an older file of the name is replaced.
TEST_F(OutputTest, SnapshotRowsOfTenAndTheCounter) {
  set_grid(25, 2);
  s->SNAPPREFIX = {'W', 'F'};
  s->NSNAP = 41;
  for (int i = 1; i <= 25; ++i) {
    s->SO(i, 1, 1) = 0.5f;
    s->SO(i, 1, 2) = 0.25f;
  }
  s->SO(25, 1, 2) = 0.7776f;
  dir.write("WFSO41.DAT", std::string(2000, 'x'));
  write_saturation_snapshot(*s);
  EXPECT_EQ(s->NSNAP, 42);
  const std::vector<std::string> lines = lines_of(dir.read("WFSO41.DAT"));
  ASSERT_EQ(lines.size(), 6u);
  std::string ten_halves;
  for (int i = 0; i < 10; ++i) ten_halves += "   .500";
  EXPECT_EQ(lines[0], ten_halves);
  EXPECT_EQ(lines[1], ten_halves);
  EXPECT_EQ(lines[2], "   .500   .500   .500   .500   .500");
  EXPECT_EQ(lines[5], "   .250   .250   .250   .250   .778");
  EXPECT_EQ(dir.read("WFSO41.DAT").substr(70, 2), "\r\n");
}

// A 25 x 1 x 2 state; the deck has three lines before its initial-conditions section (one
// short, one past column 80), a four-line section to be replaced, and a tail.
class RestartDeckTest : public OutputTest {
 protected:
  void SetUp() override {
    set_grid(25, 2);
    for (int k = 1; k <= 2; ++k)
      for (int i = 1; i <= 25; ++i) {
        s->P(i, 1, k) = static_cast<float>(2000 + 10 * i + k);
        s->SO(i, 1, k) = 0.6f;
        s->SW(i, 1, k) = 0.4f;
        s->SG(i, 1, k) = 0.0f;
      }
    s->deck_lines = 3;
    s->ic_lines = 4;
    deck = "WF.OUT\nWF.SUM\n" + std::string(78, 'r') + "LOST REMARK\n" +
           "OLD INITIAL CONDITIONS\n    1    1\n 1 2 3\n 4 5 6\n" + "TAIL 1\nTAIL 2\n";
    dir.write("BE3.DAT", deck);
  }
  // The restart deck from BE3.DAT as it stands now, read the way the run reads it at start-up.
  void write_restart() {
    recordio::InputUnit deck_unit;
    deck_unit.open("BE3.DAT", recordio::Status::kOld);
    recordio::OutputUnit restart;
    write_restart_deck(*s, deck_unit, restart);
  }
  std::string deck;
};

TEST_F(RestartDeckTest, CopiesAroundTheNewInitialConditions) {
  write_restart();
  const std::vector<std::string> lines = lines_of(dir.read("RESTAR3C.DAT"));
  ASSERT_EQ(lines.size(), 3u + 20u + 2u);
  EXPECT_EQ(lines[0], "WF.OUT" + std::string(74, ' '));
  EXPECT_EQ(lines[2], std::string(78, 'r') + "LO");
  EXPECT_EQ(
      lines[3],
      "RESTART RUN -- PRESSURE & OIL/WATER SATURATION             OBTAINED FROM PREVIOUS RUN");
  EXPECT_EQ(lines[4], "    1    1");
  EXPECT_EQ(lines[5].substr(0, 24), " 2011.00 2021.00 2031.00");
  EXPECT_EQ(lines[7], " 2211.00 2221.00 2231.00 2241.00 2251.00");
  EXPECT_EQ(lines[8].substr(0, 8), " 2012.00");  // layer 2
  EXPECT_EQ(lines[11].substr(0, 16), "  .60000  .60000");
  EXPECT_EQ(lines[22], "  .40000  .40000  .40000  .40000  .40000");
  EXPECT_EQ(lines[23], "TAIL 1" + std::string(74, ' '));
  EXPECT_EQ(lines[24], "TAIL 2" + std::string(74, ' '));
}

// A pressure that fills its F8.2 field gets a blank before it, so that the new deck still
// reads as separate values; the line count stays.
TEST_F(RestartDeckTest, FullFieldValuesKeepASeparatingBlank) {
  s->P(2, 1, 1) = 10000.0f;
  s->P(3, 1, 1) = 12345.67f;
  write_restart();
  const std::vector<std::string> lines = lines_of(dir.read("RESTAR3C.DAT"));
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[5].substr(0, 34), " 2011.00 10000.00 12345.67 2041.00");
  const std::vector<double> row1 = numbers_of(lines[5]);
  ASSERT_EQ(row1.size(), 10u);
  EXPECT_DOUBLE_EQ(row1[1], 10000.0);
  EXPECT_EQ(numbers_of(lines[6]).size(), 10u);
  EXPECT_EQ(lines[6].size(), 80u);  // the other rows keep their 80 columns
}

TEST_F(RestartDeckTest, TailStopsAfter9999Lines) {
  std::string long_tail = deck;
  for (int i = 0; i < 10005; ++i) long_tail += "X\n";
  dir.write("BE3.DAT", long_tail);
  write_restart();
  EXPECT_EQ(lines_of(dir.read("RESTAR3C.DAT")).size(), 3u + 20u + 9999u);
}

// The restart deck comes from the deck as read at start-up: BE3.DAT edited (here cut short and
// rewritten) while the run goes on changes nothing.
TEST_F(RestartDeckTest, BuiltFromTheDeckAsReadAtStartUp) {
  write_restart();
  const std::string undisturbed = dir.read("RESTAR3C.DAT");
  std::filesystem::remove(dir.path() / "RESTAR3C.DAT");

  recordio::InputUnit deck_unit;
  deck_unit.open("BE3.DAT", recordio::Status::kOld);
  for (int line = 0; line < 5; ++line)
    deck_unit.read(QFMT("(A1)"), {recordio::Target::text("x", &s->RUNTITLE[0], 1)});
  dir.write("BE3.DAT", "EDITED\nDURING THE RUN\n");
  recordio::OutputUnit restart;
  write_restart_deck(*s, deck_unit, restart);
  EXPECT_EQ(dir.read("RESTAR3C.DAT"), undisturbed);
}

TEST_F(RestartDeckTest, RefusalsNameTheFile) {
  // An existing restart deck is neither overwritten nor truncated.
  dir.write("RESTAR3C.DAT", "KEEP ME\n");
  try {
    write_restart();
    ADD_FAILURE() << "an existing RESTAR3C.DAT was accepted";
  } catch (const RunError& e) {
    EXPECT_NE(std::string(e.what()).find("RESTAR3C.DAT"), std::string::npos) << e.what();
  }
  EXPECT_EQ(dir.read("RESTAR3C.DAT"), "KEEP ME\n");

  // A deck shorter than its line counters: the copy ends with an error at the deck.
  std::filesystem::remove(dir.path() / "RESTAR3C.DAT");
  dir.write("BE3.DAT", "WF.OUT\nWF.SUM\n");
  try {
    write_restart();
    ADD_FAILURE() << "a short deck was accepted";
  } catch (const RunError& e) {
    EXPECT_NE(std::string(e.what()).find("BE3.DAT"), std::string::npos) << e.what();
  }
  // The failed restart deck leaves nothing behind, not even its temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "only BE3.DAT may remain";
}

}  // namespace
}  // namespace quelm::output_test
