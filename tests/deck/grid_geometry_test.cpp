// Grid geometry reader: title box, block sizes by each input code, node modifications and their
// reprint, elevations, snapshot options, the deck line counter and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "deck/deck.h"
#include "deck/deck_fixture.h"
#include "output/well_report.h"

namespace quelm::deck_test {
namespace {

const std::string kT15(14, ' ');

// Sections 2 and 3 of a 1 x nx x nz grid with every switch off.
std::string head(int nx, int nz, const char* switches = "0 0 0 0") {
  return deck_text({"TITLE OF THE RUN", std::to_string(nx) + " 1 " + std::to_string(nz),
                    "OPTION SWITCHES", switches});
}

// No modifications and one top for every column.
std::string tail(const char* counts = "0 0 0 0", const std::string& records = "",
                 const char* top = "5000.0") {
  return deck_text({"BLOCK SIZE MODIFICATIONS", counts}) + records +
         deck_text({"ELEVATIONS", "0", top});
}

void set_name(std::array<char, 12>& field, const char* name) {
  field.fill(' ');
  std::memcpy(field.data(), name, std::strlen(name));
}

class GridGeometryTest : public DeckTest {};

TEST_F(GridGeometryTest, UniformAndPerLayerSizesEchoTheirLinesAndGiveMidpointElevations) {
  open_deck(head(2, 2) + deck_text({"BLOCK SIZES", "-1 -1 0", "12.5", "10.0", "10.0 20.0"}) +
            tail());
  read_grid_geometry(s, files);

  const std::string stars = std::string(23, ' ') + std::string(82, '*');
  const std::string side = std::string(23, ' ') + "*" + std::string(80, ' ') + "*";
  const std::string title =
      std::string(23, ' ') + "*" + "TITLE OF THE RUN" + std::string(64, ' ') + "*";
  const std::string expected =
      report_lines({stars, side, title, side, stars}) + blank_lines(2) + blank_lines(3) +
      report_lines({kT15 + "GRID BLOCK LENGTH (DX) IS INITIALLY SET AT   12.5000 FOR ALL NODES"}) +
      blank_lines(2) + blank_lines(3) + blank_lines(3) +
      report_lines({kT15 + "GRID BLOCK WIDTH  (DY) IS INITIALLY SET AT   10.0000 FOR ALL NODES"}) +
      blank_lines(2) + blank_lines(3) +
      report_lines(
          {kT15 + "GRID SIZE (DZ) IN LAYER     1 IS INITIALLY SET AT   10.00 FOR ALL NODES", "",
           kT15 + "GRID SIZE (DZ) IN LAYER     2 IS INITIALLY SET AT   20.00 FOR ALL NODES", ""}) +
      blank_lines(3) + blank_lines(2) +
      report_lines({kT15 + "********** NODE MIDPOINT ELEVATIONS **********", "", "", " K = 1", "",
                    "  5005. 5005.", "", " K = 2", "", "  5020. 5020."});
  EXPECT_EQ(report(), expected);

  EXPECT_EQ(std::string(s.RUNTITLE.data(), 16), "TITLE OF THE RUN");
  EXPECT_EQ(s.NX, 2);
  EXPECT_EQ(s.NZ, 2);
  EXPECT_FLOAT_EQ(s.DX(2, 1, 2), 12.5f);
  EXPECT_FLOAT_EQ(s.DZ(1, 1, 2), 20.0f);
  EXPECT_FLOAT_EQ(s.ELTOP(2, 1), 5000.0f);
  EXPECT_FLOAT_EQ(s.ELEV(1, 1, 1), 5005.0f);
  EXPECT_FLOAT_EQ(s.ELEV(2, 1, 2), 5020.0f);
  EXPECT_EQ(s.deck_lines, 14);
  EXPECT_EQ(files.deck.line(), 14);
}

TEST_F(GridGeometryTest, PerColumnDxEchoesOneLinePerColumn) {
  open_deck(head(3, 1) + deck_text({"BLOCK SIZES", "0 -1 -1", "10 20 30", "5", "6"}) + tail());
  read_grid_geometry(s, files);
  const std::string r = report();
  const std::string expected =
      report_lines(
          {kT15 + "GRID SIZE (DX) IN COLUMN    1 IS INITIALLY SET AT   10.00 FOR ALL NODES", "",
           kT15 + "GRID SIZE (DX) IN COLUMN    2 IS INITIALLY SET AT   20.00 FOR ALL NODES", "",
           kT15 + "GRID SIZE (DX) IN COLUMN    3 IS INITIALLY SET AT   30.00 FOR ALL NODES", ""}) +
      blank_lines(3) + blank_lines(3) + kT15 + "GRID BLOCK WIDTH  (DY)";
  EXPECT_NE(r.find(expected), std::string::npos) << r;
  EXPECT_FLOAT_EQ(s.DX(3, 1, 1), 30.0f);
  EXPECT_FLOAT_EQ(s.DY(3, 1, 1), 5.0f);
}

// Distributions: DX and DY are read for layer 1 and copied down (DY one record per column), DZ
// is read per layer. A modification of (3,1,2) changes only that block, the reprint shows it,
// the last record for a block wins, and a DZ modification moves the elevations.
TEST_F(GridGeometryTest, DistributionsModificationsAndReprint) {
  open_deck(head(3, 2) +
            deck_text({"BLOCK SIZES", "1 1 1", "10 20 30", "7", "8", "9", "4 5 6", "1 2 3"}) +
            tail("2 0 1 1", deck_text({"3 1 2 99.0", "3 1 2 35.0", "1 1 1 14.0"}), "100"));
  read_grid_geometry(s, files);

  EXPECT_FLOAT_EQ(s.DX(3, 1, 1), 30.0f);
  EXPECT_FLOAT_EQ(s.DX(3, 1, 2), 35.0f);
  EXPECT_FLOAT_EQ(s.DX(2, 1, 2), 20.0f);
  EXPECT_FLOAT_EQ(s.DY(1, 1, 2), 7.0f);
  EXPECT_FLOAT_EQ(s.DY(3, 1, 1), 9.0f);
  EXPECT_FLOAT_EQ(s.DZ(1, 1, 1), 14.0f);
  EXPECT_FLOAT_EQ(s.DZ(3, 1, 2), 3.0f);
  // Column 1: top 100, thicknesses 14 (modified) and 1.
  EXPECT_FLOAT_EQ(s.ELEV(1, 1, 1), 107.0f);
  EXPECT_FLOAT_EQ(s.ELEV(1, 1, 2), 114.5f);

  const std::string dx_heading = kT15 + "********GRID BLOCK LENGTH (DX) DISTRIBUTION********";
  const std::string dy_heading = kT15 + "********GRID BLOCK WIDTH  (DY) DISTRIBUTION********";
  const std::string dz_heading = kT15 + "********GRID BLOCK DEPTH  (DZ) DISTRIBUTION********";
  const std::string columns = kT15 + "     I    J    K         NEW DX VALUE";
  const std::string expected =
      blank_lines(2) +
      report_lines({dx_heading, "", "", " K = 1", "", "    10.   20.   30.", "", " K = 2", "",
                    "    10.   20.   30."}) +
      blank_lines(3) + blank_lines(2) +
      report_lines({dy_heading, "", "", " K = 1", "", "     7.", "     8.", "     9.", "", " K = 2",
                    "", "     7.    8.    9."}) +
      blank_lines(3) + blank_lines(2) +
      report_lines({dz_heading, "", "", " K = 1", "", "     4.    5.    6.", "", " K = 2", "",
                    "     1.    2.    3."}) +
      blank_lines(3) + blank_lines(2) +
      report_lines({kT15 + "********GRID BLOCK LENGTH (DX) NODE MODIFICATIONS**********", "",
                    columns, std::string(19, ' ') + "3    1    2            99.0000",
                    std::string(19, ' ') + "3    1    2            35.0000"}) +
      blank_lines(2) +
      report_lines({dx_heading, "", "", " K = 1", "", "    10.   20.   30.", "", " K = 2", "",
                    "    10.   20.   35."}) +
      blank_lines(2) +
      report_lines({kT15 + "********GRID BLOCK DEPTH  (DZ) NODE MODIFICATIONS**********", "",
                    kT15 + "     I    J    K         NEW DZ VALUE",
                    std::string(19, ' ') + "1    1    1            14.0000"}) +
      blank_lines(2) +
      report_lines({dz_heading, "", "", " K = 1", "", "    14.    5.    6.", "", " K = 2", "",
                    "     1.    2.    3."}) +
      blank_lines(2) + kT15 + "********** NODE MIDPOINT ELEVATIONS";
  const std::string r = report();
  EXPECT_NE(r.find(expected), std::string::npos) << r;
  // The DY count is zero: nothing is printed for it, whatever the reprint switch.
  EXPECT_EQ(r.find("NEW DY VALUE"), std::string::npos);
}

TEST_F(GridGeometryTest, ElevationCodeOneReadsATopPerColumn) {
  open_deck(head(3, 1) + deck_text({"BLOCK SIZES", "-1 -1 -1", "10", "10", "10"}) +
            deck_text({"MODS", "0 0 0 0", "ELEVATIONS", "1", "100 200 300"}));
  read_grid_geometry(s, files);
  EXPECT_FLOAT_EQ(s.ELTOP(2, 1), 200.0f);
  EXPECT_FLOAT_EQ(s.ELEV(3, 1, 1), 305.0f);
  EXPECT_EQ(s.deck_lines, 14);
}

// The counter follows the physical lines of each record: a code-zero DX of 12 values laid out
// ten to a line counts two, the same record on one line counts one; the snapshot section adds
// its three lines when KSNAP is 1.
TEST_F(GridGeometryTest, DeckLineCounterFollowsThePhysicalLines) {
  struct Case {
    const char* switches;
    std::string optional;
    std::string dx;
    int lines;
  };
  const std::string twelve_on_two = "1 2 3 4 5 6 7 8 9 10\n11 12\n";
  const std::string twelve_on_one = "1 2 3 4 5 6 7 8 9 10 11 12\n";
  const Case cases[] = {
      {"0 0 0 0", "", twelve_on_two, 15},
      {"0 0 0 0", "", twelve_on_one, 14},
      {"1 0 0 0", deck_text({"SNAPSHOTS", "QQ", "10.0"}), twelve_on_two, 18},
  };
  for (const Case& c : cases) {
    restart(head(12, 1, c.switches) + c.optional + deck_text({"BLOCK SIZES", "0 -1 -1"}) + c.dx +
            deck_text({"10", "10"}) + tail());
    read_grid_geometry(s, files);
    EXPECT_EQ(s.deck_lines, c.lines) << c.switches << " " << c.dx;
    EXPECT_FLOAT_EQ(s.DX(12, 1, 1), 12.0f);
  }
  EXPECT_EQ(std::string(s.SNAPPREFIX.data(), 2), "QQ");
  EXPECT_FLOAT_EQ(s.SNAPINTERVAL, 10.0f);
}

TEST_F(GridGeometryTest, RefusesGridsBeyondCapacityAndBadModifications) {
  struct Case {
    std::string deck;
    int line;
    const char* message;
  };
  const std::string sizes = deck_text({"BLOCK SIZES", "-1 -1 -1", "10", "10", "10"});
  const Case cases[] = {
      {head(1000, 1), 2, "expected NX from 1 to 999, found 1000"},
      {head(0, 1), 2, "expected NX from 1 to 999, found 0"},
      {deck_text({"T", "3 1000 1"}), 2, "expected NY from 1 to 999, found 1000"},
      {deck_text({"T", "3 0 1"}), 2, "expected NY from 1 to 999, found 0"},
      {head(3, 100), 2, "expected NZ from 1 to 99, found 100"},
      // Within the index limits but beyond any memory: refused at the grid record once the
      // switches have told whether the transport is sized, before an array is sized.
      {deck_text({"T", "999 999 99", "OPTION SWITCHES", "0 0 0 0"}), 2,
       "expected a grid whose arrays fit in memory"},
      {head(3, 2) + sizes + tail("0 1 0 0", deck_text({"2 1 3 5.0"})), 12,
       "expected K from 1 to 2 for a DY modification, found 3"},
      {head(3, 2) + sizes + tail("1 0 0 0", deck_text({"4 1 1 5.0"})), 12,
       "expected I from 1 to 3 for a DX modification, found 4"},
      {head(3, 2) + sizes + tail("0 0 -1 0"), 11,
       "expected a count of 0 or more for DZ modifications, found -1"},
      {head(3, 2) + sizes + tail("0 0 1 0", deck_text({"2 1 2 0.0"})), 12,
       "expected DZ above 0 in block (2,1,2), found 0"},
      {head(3, 1) + deck_text({"BLOCK SIZES", "0 -1 -1", "10 -5 10", "10", "10"}) + tail(), 11,
       "expected DX above 0 in block (2,1,1), found -5"},
  };
  for (const Case& c : cases) {
    restart(c.deck);
    const std::string message = error_of([&] { read_grid_geometry(s, files); });
    EXPECT_EQ(message.substr(0, at_line(c.line, c.message).size()), at_line(c.line, c.message));
  }
}

// The memory asked for follows the switches: under a 0.3 GB cap, 180 x 180 x 3 blocks pass with
// KMIC 0 (0.1 GB) and are refused at the grid record with KMIC 1 (0.5 GB), naming the cap.
TEST_F(GridGeometryTest, TheMemoryCheckAsksForTheTransportOnlyWithKmicOne) {
  set_memory_cap_for_testing(0.3e9);
  const auto deck = [](const char* switches) {
    return deck_text({"T", "180 180 3", "OPTION SWITCHES", switches, "BLOCK SIZES", "x"});
  };
  restart(deck("0 0 0 0"));
  const std::string without = error_of([&] { read_grid_geometry(s, files); });
  restart(deck("0 0 0 1"));
  const std::string with = error_of([&] { read_grid_geometry(s, files); });
  set_memory_cap_for_testing(0);
  EXPECT_EQ(without.find("fit in memory"), std::string::npos) << without;
  EXPECT_EQ(with, at_line(2,
                          "expected a grid whose arrays fit in memory (0.3 GB, the test cap), "
                          "found 180 x 180 x 3 blocks needing 0.6 GB"));
}

// A snapshot file name is the prefix, SO, a number (01 to 99, then 100 and up) and .DAT: a
// prefix that would make one of them equal to an output name is refused at its record.
TEST_F(GridGeometryTest, RefusesASnapshotPrefixThatWouldOverwriteAnOutput) {
  struct Case {
    const char* report;
    const char* summary;
    const char* prefix;
    const char* clash;  // the output name refused, or nullptr
  };
  const Case cases[] = {
      {"ABSO01.DAT", "RUN.SUM", "AB", "ABSO01.DAT"},
      {"RUN.OUT", "ABSO100.DAT", "AB", "ABSO100.DAT"},
      {"ABSO99.DAT", "RUN.SUM", "AB", "ABSO99.DAT"},
      {"ABSO00.DAT", "RUN.SUM", "AB", nullptr},
      {"ABSO1.DAT", "RUN.SUM", "AB", nullptr},
      {"ABSO010.DAT", "RUN.SUM", "AB", nullptr},
      {"ABSO01.DAT", "RUN.SUM", "ab", nullptr},
      {"ABSO01.TXT", "RUN.SUM", "AB", nullptr},
  };
  for (const Case& c : cases) {
    restart(deck_text({"SNAPSHOTS", c.prefix, "5.0"}));
    set_name(s.REPORTNAME, c.report);
    set_name(s.SUMMARYNAME, c.summary);
    const std::string expected =
        c.clash ? at_line(2, std::string("expected a snapshot prefix whose snapshot files cannot "
                                         "overwrite the output file \"") +
                                 c.clash + "\", found \"" + c.prefix + "\"")
                : "no error";
    EXPECT_EQ(error_of([&] { read_snapshot_options(s, files); }), expected) << c.report;
  }
}

}  // namespace
}  // namespace quelm::deck_test
