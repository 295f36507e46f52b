// Rock property reader: porosity and permeability by each input code, PHIO and PVTOT, the node
// modifications with their reprint, the deck line counter and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "deck/deck.h"
#include "deck/deck_fixture.h"

namespace quelm::deck_test {
namespace {

// Fourteen blanks, so the text that follows starts in column 15.
const std::string kT15(14, ' ');

// Section 8 with the given codes and data records, then section 9.
std::string rock_deck(const char* codes, const std::string& data, const char* counts = "0 0 0 0 0",
                      const std::string& records = "") {
  return deck_text({"POROSITY AND PERMEABILITY", codes}) + data +
         deck_text({"ROCK MODIFICATIONS", counts}) + records;
}

class RockPropertiesTest : public DeckTest {
 protected:
  // Tests that loop over several decks call this once for each and expect deck_lines to count from
  // zero every time, so they depend on restart clearing the counter. The default grid is two
  // columns, one row and two layers, with blocks of 100 x 10 x 5 = 5000 ft3.
  void start(const std::string& text, int nx = 2, int nz = 2) {
    restart(text);
    set_grid(nx, nz, 100.0f, 10.0f, 5.0f);
  }
};

// Code -1 takes one value for the whole grid, 0 takes one value per layer on a single record, and
// 1 takes a record per row in each layer.
TEST_F(RockPropertiesTest, PorosityEchoPerInputCode) {
  struct Case {
    const char* code;
    std::string data;
    std::string echo;
  };
  // Uniform KX, KY and KZ, one line each, to follow the porosity data under the codes -1 -1 -1.
  const std::string rest = deck_text({"100", "100", "10"});
  const Case cases[] = {
      {"-1", "0.2\n",
       blank_lines(3) +
           report_lines({kT15 + "POROSITY (PHI) IS INITIALLY SET AT   .2000 FOR ALL NODES"}) +
           blank_lines(2)},
      {"0", ".24 .21\n",
       blank_lines(2) +
           report_lines(
               {kT15 + "POROSITY IN LAYER    1 IS INITIALLY SET AT  .24000 FOR ALL NODES", ""}) +
           blank_lines(2) +
           report_lines(
               {kT15 + "POROSITY IN LAYER    2 IS INITIALLY SET AT  .21000 FOR ALL NODES", ""})},
      {"1", ".24 .23\n.21 .2\n",
       blank_lines(2) +
           report_lines({kT15 + "**********POROSITY DISTRIBUTION FOLLOWS**********", "", "",
                         " K = 1", "", "  .2400 .2300", "", " K = 2", "", "  .2100 .2000"})},
  };
  for (const Case& c : cases) {
    start(rock_deck((std::string(c.code) + " -1 -1 -1").c_str(), c.data + rest));
    read_rock_properties(s, files);
    // Ending the expected text with the start of the KX heading pins the number of blank lines
    // after the porosity echo; text slipped in between would fail.
    const std::string expected =
        c.echo + blank_lines(3) + blank_lines(3) + kT15 + "PERMEABILITY (KX)";
    const std::string r = report();
    EXPECT_EQ(r.substr(0, expected.size()), expected) << "code " << c.code;
    EXPECT_EQ(s.PHIO.v, s.PHI().v);
    // The 7 stands for two titles, the codes, the counts and three permeability lines. Code 1 has
    // two porosity lines here and so gives 9; the other two codes give 8.
    EXPECT_EQ(s.deck_lines, static_cast<int>(std::count(c.data.begin(), c.data.end(), '\n')) + 7);
  }
  // Last case: 5000 ft3 of bulk volume per block.
  EXPECT_FLOAT_EQ(s.PHI()(2, 1, 2), 0.2f);
  // The porosities add up to 0.88, which gives 4400 ft3.
  EXPECT_NEAR(s.PVTOT, 5000.0 * (0.24 + 0.23 + 0.21 + 0.2), 1e-3);
}

TEST_F(RockPropertiesTest, PermeabilityEchoPerLayerAndUniform) {
  start(rock_deck("-1 0 -1 -1", deck_text({"0.2", "150 75", "200", "20"})));
  read_rock_properties(s, files);
  // This is the tail of the report, after the porosity echo. The modification counts are all zero
  // and print nothing, so the blank lines after KZ end the report.
  const std::string expected =
      blank_lines(3) +
      report_lines(
          {kT15 + "PERMEABILITY (KX) IN LAYER    1 IS INITIALLY SET AT  150.00 FOR ALL NODES", "",
           kT15 + "PERMEABILITY (KX) IN LAYER    2 IS INITIALLY SET AT   75.00 FOR ALL NODES",
           ""}) +
      blank_lines(3) + blank_lines(3) +
      report_lines({kT15 + "PERMEABILITY (KY) IS INITIALLY SET AT  200.0000 FOR ALL NODES"}) +
      blank_lines(2) + blank_lines(3) + blank_lines(3) +
      report_lines({kT15 + "PERMEABILITY (KZ) IS INITIALLY SET AT   20.0000 FOR ALL NODES"}) +
      blank_lines(2) + blank_lines(3);
  const std::string r = report();
  // If the report were shorter than the expected text, the unsigned subtraction below would wrap
  // round and substr would throw, so the test stops here instead.
  ASSERT_GE(r.size(), expected.size());
  EXPECT_EQ(r.substr(r.size() - expected.size()), expected);
  EXPECT_FLOAT_EQ(s.KX(2, 1, 2), 75.0f);
  EXPECT_FLOAT_EQ(s.KY(1, 1, 1), 200.0f);
}

// With one row, code 1 (a record per row) and codes 2 and up (a record per layer, copied into
// every row) read the same records and give the same state and echo.
TEST_F(RockPropertiesTest, PermeabilityDistributionCodesAgreeWithOneRow) {
  // Holds the echo of the first code; the later codes are compared with it, and the first pass
  // compares it with itself.
  std::string first_report;
  for (const char* codes : {"-1 1 -1 -1", "-1 2 -1 -1", "-1 5 -1 -1"}) {
    start(rock_deck(codes, deck_text({"0.2", "100 200", "300 400", "50", "5"})));
    read_rock_properties(s, files);
    EXPECT_FLOAT_EQ(s.KX(2, 1, 1), 200.0f) << codes;
    EXPECT_FLOAT_EQ(s.KX(1, 1, 2), 300.0f) << codes;
    // Four title, code and count lines, one of porosity, two of KX, and one each of KY and KZ.
    EXPECT_EQ(s.deck_lines, 9) << codes;
    const std::string r = report();
    if (first_report.empty()) first_report = r;
    EXPECT_EQ(r, first_report) << codes;
  }
  // Agreement between the codes would not show that the shared echo is right, so it is also
  // checked against fixed text. After one leading blank each value takes six columns, so 100.00
  // and 200.00 print with no gap.
  EXPECT_NE(first_report.find(
                report_lines({kT15 + "**********PERMEABILITY (KX) DISTRIBUTION**********", "", "",
                              " K = 1", "", " 100.00200.00", "", " K = 2", "", " 300.00400.00"})),
            std::string::npos)
      << first_report;
}

// A porosity modification reaches PHI but not PHIO or PVTOT; a zero count prints nothing
// whatever the reprint switch; the last record for a block wins.
TEST_F(RockPropertiesTest, NodeModificationsWithReprint) {
  // The counts ask for one PHI and two KZ modifications with the reprint on. Both KZ records name
  // the same block, 4.0 first and then 3.0.
  start(rock_deck("-1 -1 -1 -1", deck_text({"0.2", "100", "100", "10"}), "1 0 0 2 1",
                  deck_text({"2 1 1 0.05", "1 1 2 4.0", "1 1 2 3.0"})));
  read_rock_properties(s, files);
  EXPECT_FLOAT_EQ(s.PHI()(2, 1, 1), 0.05f);
  EXPECT_FLOAT_EQ(s.PHIO(2, 1, 1), 0.2f);
  // Four blocks of 5000 ft3 at 0.2 give 4000. Had the modified 0.05 been used for its block, the
  // total would be 3250.
  EXPECT_NEAR(s.PVTOT, 4 * 5000 * 0.2, 1e-3);
  EXPECT_FLOAT_EQ(s.KZ(1, 1, 2), 3.0f);
  EXPECT_EQ(s.deck_lines, 11);

  const std::string pad(19, ' ');
  // Each record is echoed in deck order, even the 4.0 that is overwritten, while the reprint shows
  // the final 3.00. KX and KY have zero counts, so the KZ heading follows the porosity reprint
  // directly.
  const std::string expected =
      blank_lines(2) +
      report_lines({kT15 + "**********POROSITY NODE MODIFICATIONS**********", "",
                    kT15 + "     I    J    K         NEW PHI VALUE",
                    pad + "2    1    1              .0500"}) +
      blank_lines(2) +
      report_lines({kT15 + "**********POROSITY DISTRIBUTION FOLLOWS**********", "", "", " K = 1",
                    "", "  .2000 .0500", "", " K = 2", "", "  .2000 .2000"}) +
      blank_lines(2) +
      report_lines({kT15 + "**********PERMEABILITY (KZ) NODE MODIFICATIONS**********", "",
                    kT15 + "     I    J    K         NEW KZ VALUE",
                    pad + "1    1    2             4.0000",
                    pad + "1    1    2             3.0000"}) +
      blank_lines(2) +
      report_lines({kT15 + "**********PERMEABILITY (KZ) DISTRIBUTION**********", "", "", " K = 1",
                    "", "  10.00 10.00", "", " K = 2", "", "   3.00 10.00"});
  const std::string r = report();
  ASSERT_GE(r.size(), expected.size());
  EXPECT_EQ(r.substr(r.size() - expected.size()), expected);
}

// Records counted by their physical lines: a per-layer KX record of eleven values counts two
// lines laid out ten to a line, one when all eleven stand on one line.
TEST_F(RockPropertiesTest, DeckLineCounterFollowsThePhysicalLines) {
  const std::string on_two = "1 1 1 1 1 1 1 1 1 1\n1\n";
  const std::string on_one = "1 1 1 1 1 1 1 1 1 1 1\n";
  // The address of the row tells the two layouts apart below: 9 lines when KX is split, 8 when it
  // is not. The eleven porosities stand on one line in both decks.
  for (const std::string* row : {&on_two, &on_one}) {
    start(rock_deck("1 2 -1 -1", "0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2\n" + *row +
                                     deck_text({"10", "10"})),
          11, 1);
    read_rock_properties(s, files);
    EXPECT_EQ(s.deck_lines, row == &on_two ? 9 : 8);
    // The eleventh value is alone on the second line of the split layout, so this shows that
    // reading carried on past the line end.
    EXPECT_FLOAT_EQ(s.KX(11, 1, 1), 1.0f);
  }
}

TEST_F(RockPropertiesTest, Refusals) {
  struct Case {
    std::string deck;
    int line;
    const char* message;
  };
  const std::string uniform = deck_text({"0.2", "100", "100", "10"});
  const Case cases[] = {
      {rock_deck("-1 -1 -1 -1", deck_text({"0.0", "100", "100", "10"})), 3,
       "expected a total pore volume PVTOT above 0 from the porosity, found 0"},
      {rock_deck("-1 -1 -1 -1", uniform, "0 0 -2 0 0"), 8,
       "expected a count of 0 or more for KY modifications, found -2"},
      {rock_deck("-1 -1 -1 -1", uniform, "0 0 0 1 0", deck_text({"1 1 3 5.0"})), 9,
       "expected K from 1 to 2 for a KZ modification, found 3"},
      {rock_deck("-1 -1 -1 -1", uniform, "1 0 0 0 0", deck_text({"0 1 1 0.1"})), 9,
       "expected I from 1 to 2 for a PHI modification, found 0"},
      {rock_deck("-1 -1 -1 -1", uniform, "0 1 0 0 0", deck_text({"1 2 1 50"})), 9,
       "expected J from 1 to 1 for a KX modification, found 2"},
  };
  for (const Case& c : cases) {
    start(c.deck);
    EXPECT_EQ(error_of([&] { read_rock_properties(s, files); }), at_line(c.line, c.message));
  }
}

}  // namespace
}  // namespace quelm::deck_test
