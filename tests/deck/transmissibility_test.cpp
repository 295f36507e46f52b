// Transmissibility: the face computation (geometric factors, KFAC, closed faces, later calls)
// and the start-up deck part (vertical zeroing, modifications, print switch, refusals).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "deck/deck.h"
#include "deck/deck_fixture.h"

namespace quelm::deck_test {
namespace {

const std::string kT15(14, ' ');

class TransmissibilityTest : public DeckTest {};

// Two blocks of 100 x 10 x 10 ft and 100 md: A1 = 10000 on both sides and TX(2) = 0.6328,
// evaluated in double from the single-precision constant and rounded once.
TEST_F(TransmissibilityTest, TwoBlockFaceIsTheSeriesCombination) {
  set_grid(2, 1, 100.0f, 10.0f, 10.0f);
  set_permeability(100.0f, 100.0f, 100.0f);
  compute_transmissibility(s);
  EXPECT_FLOAT_EQ(s.A1(1, 1, 1), 10000.0f);
  EXPECT_FLOAT_EQ(s.A1(2, 1, 1), 10000.0f);
  const float expected = static_cast<float>(double(0.012656f) * 10000.0 * 10000.0 /
                                            (10000.0 * 100.0 + 100.0 * 10000.0));
  EXPECT_EQ(s.TX(2, 1, 1), expected);
  EXPECT_NEAR(s.TX(2, 1, 1), 0.6328, 1e-6);
  // Outer faces, every TY with one row and every TZ with one layer stay closed.
  EXPECT_EQ(s.TX(1, 1, 1), 0.0f);
  EXPECT_EQ(s.TX(3, 1, 1), 0.0f);
  EXPECT_EQ(s.TY(1, 2, 1), 0.0f);
  EXPECT_EQ(s.TZ(1, 1, 2), 0.0f);
}

TEST_F(TransmissibilityTest, SingleColumnHasNoHorizontalFaces) {
  set_grid(1, 2, 100.0f, 10.0f, 10.0f);
  set_permeability(100.0f, 100.0f, 10.0f);
  compute_transmissibility(s);
  EXPECT_EQ(s.TX(1, 1, 1), 0.0f);
  EXPECT_EQ(s.TX(2, 1, 2), 0.0f);
  // A3 = 10 x 10 x 100 = 10000 in both layers of 10 ft.
  EXPECT_NEAR(s.TZ(1, 1, 2), 0.012656 * 1e8 / (2 * 10 * 1e4), 1e-5);
}

// Column 2 between columns of half its length: fx = 800/600; the end columns keep 1.
TEST_F(TransmissibilityTest, GeometricFactorOfAnInteriorBlock) {
  set_grid(3, 1, 100.0f, 10.0f, 10.0f);
  s.DX(2, 1, 1) = 200.0f;
  set_permeability(100.0f, 100.0f, 100.0f);
  compute_transmissibility(s);
  const float fx = static_cast<float>(800.0 / 600.0);
  EXPECT_EQ(s.A1(2, 1, 1), static_cast<float>(10.0 * 10.0 * 100.0 * double(fx)));
  EXPECT_NEAR(s.A1(2, 1, 1) / 10000.0f, 1.3333, 1e-4);
  EXPECT_FLOAT_EQ(s.A1(1, 1, 1), 10000.0f);
  EXPECT_FLOAT_EQ(s.A1(3, 1, 1), 10000.0f);
  // The vertical and lateral conductances carry no x factor.
  EXPECT_FLOAT_EQ(s.A3(2, 1, 1), 10.0f * 100.0f * 200.0f);
}

// KFAC = 2 halves every conductance of its block; 1 or less changes nothing.
TEST_F(TransmissibilityTest, ReductionFactorHalvesTheBlockConductances) {
  set_grid(2, 2, 100.0f, 10.0f, 10.0f);
  set_permeability(100.0f, 100.0f, 100.0f);
  s.KFAC(2, 1, 1) = 2.0f;
  s.KFAC(1, 1, 1) = 0.5f;
  compute_transmissibility(s);
  EXPECT_FLOAT_EQ(s.A1(2, 1, 1), 5000.0f);
  EXPECT_FLOAT_EQ(s.A2(2, 1, 1), 50000.0f);
  EXPECT_FLOAT_EQ(s.A3(2, 1, 1), 50000.0f);
  EXPECT_FLOAT_EQ(s.A1(1, 1, 1), 10000.0f);
  const float tx =
      static_cast<float>(double(0.012656f) * 10000.0 * 5000.0 / (10000.0 * 100.0 + 100.0 * 5000.0));
  EXPECT_EQ(s.TX(2, 1, 1), tx);
  EXPECT_EQ(s.TX(2, 1, 2), static_cast<float>(double(0.012656f) * 1e8 / 2e6));
  EXPECT_EQ(s.TZ(2, 1, 2), static_cast<float>(double(0.012656f) * 50000.0 * 100000.0 /
                                              (10.0 * 100000.0 + 50000.0 * 10.0)));
}

// Zero permeability on both sides closes the face instead of giving 0/0; on one side only the
// series combination is zero by itself.
TEST_F(TransmissibilityTest, ClosedHalfBlocksGiveAClosedFace) {
  set_grid(3, 2, 100.0f, 10.0f, 10.0f);
  set_permeability(100.0f, 100.0f, 0.0f);
  s.KX(1, 1, 1) = 0.0f;
  s.KX(2, 1, 1) = 0.0f;
  compute_transmissibility(s);
  EXPECT_EQ(s.TZ(1, 1, 2), 0.0f);
  EXPECT_EQ(s.TX(2, 1, 1), 0.0f);
  EXPECT_EQ(s.TX(3, 1, 1), 0.0f);
  EXPECT_GT(s.TX(2, 1, 2), 0.0f);
}

// A later call recomputes every interior face the deck did not set, and leaves the faces it
// never sets (the outer TZ(.,.,1)) as the first call left them.
TEST_F(TransmissibilityTest, LaterCallReplacesComputedFacesOnly) {
  set_grid(2, 2, 100.0f, 10.0f, 10.0f);
  set_permeability(100.0f, 100.0f, 100.0f);
  compute_transmissibility(s);
  const float computed = s.TZ(1, 1, 2);
  s.TZ(1, 1, 2) = 7.0f;
  s.TZ(1, 1, 1) = 3.0f;
  s.TREFRESH = 2.0f;
  compute_transmissibility(s);
  EXPECT_EQ(s.TZ(1, 1, 2), computed);
  EXPECT_EQ(s.TZ(1, 1, 1), 3.0f);
}

// The deck part on a 6 x 1 x 2 grid of uniform faces.
class TransmissibilityDeckTest : public DeckTest {
 protected:
  void start(const std::string& text, int kzero = 0) {
    restart(text);
    set_grid(6, 2, 100.0f, 10.0f, 10.0f);
    set_permeability(100.0f, 100.0f, 100.0f);
    s.KZERO = kzero;
    compute_transmissibility(s);
  }
};

std::string modifications(const char* counts, const std::string& records = "") {
  return deck_text({"TRANSMISSIBILITY MODIFICATIONS", counts}) + records;
}

TEST_F(TransmissibilityDeckTest, ZeroingClosesAWholeInterfaceOrListedColumns) {
  // A3 = 10 x 100 x 100 ft md on both sides of the 10 ft layers.
  const float open = static_cast<float>(double(0.012656f) * 1e5 * 1e5 / (10.0 * 1e5 + 1e5 * 10.0));
  // Mode 1: the interface between layers 1 and 2.
  start(deck_text({"ZEROING", "1", "1", "2"}) + modifications("0 0 0 0"), 1);
  read_transmissibility_modifications(s, files);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(s.TZ(i, 1, 2), 0.0f) << i;
  EXPECT_EQ(s.deck_lines, 6);
  EXPECT_EQ(report(), "");

  // Other mode: under column 5 only, in one group of one column.
  start(deck_text({"ZEROING", "2", "1", "2 1", "5"}) + modifications("0 0 0 0"), 1);
  read_transmissibility_modifications(s, files);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(s.TZ(i, 1, 2), i == 5 ? 0.0f : open) << i;
  EXPECT_EQ(s.deck_lines, 7);

  // Without KZERO the section is absent: the first line is the modification title.
  start(modifications("0 0 0 0"), 0);
  read_transmissibility_modifications(s, files);
  EXPECT_EQ(s.TZ(5, 1, 2), open);
  EXPECT_EQ(s.deck_lines, 2);
}

// Modifications are stored and echoed; the print switch prints all three arrays, counts or not,
// over I, J, K = 1..NX, NY, NZ (TX(1), TY(.,1), TZ(.,.,1) show as zeros unless modified).
TEST_F(TransmissibilityDeckTest, ModificationsAndPrintSwitch) {
  start(modifications("2 0 1 1", deck_text({"3 1 1 20.0", "7 1 2 1.5", "2 1 1 4.0"})));
  read_transmissibility_modifications(s, files);
  EXPECT_EQ(s.TX(3, 1, 1), 20.0f);
  EXPECT_EQ(s.TX(7, 1, 2), 1.5f);  // the outer face NX+1 exists and may be opened
  EXPECT_EQ(s.TZ(2, 1, 1), 4.0f);
  EXPECT_EQ(s.deck_lines, 5);

  const std::string pad(19, ' ');
  const std::string expected =
      blank_lines(2) +
      report_lines({kT15 + "**********TRANSMISSIBILITY (TX) NODE MODIFICATIONS**********", "",
                    kT15 + "     I    J    K         NEW TX VALUE",
                    pad + "3    1    1            20.0000",
                    pad + "7    1    2             1.5000"}) +
      blank_lines(2) +
      report_lines({kT15 + "**********TRANSMISSIBILITY (TX) DISTRIBUTION**********", "", "",
                    " K = 1", "", "     .0    .6  20.0    .6    .6    .6", "", " K = 2", "",
                    "     .0    .6    .6    .6    .6    .6"}) +
      blank_lines(2) +
      report_lines({kT15 + "**********TRANSMISSIBILITY (TY) DISTRIBUTION**********", "", "",
                    " K = 1", "", "     .0    .0    .0    .0    .0    .0", "", " K = 2", "",
                    "     .0    .0    .0    .0    .0    .0"}) +
      blank_lines(2) +
      report_lines({kT15 + "**********TRANSMISSIBILITY (TZ) NODE MODIFICATIONS**********", "",
                    kT15 + "     I    J    K         NEW TZ VALUE",
                    pad + "2    1    1             4.0000"}) +
      blank_lines(2) +
      report_lines({kT15 + "**********TRANSMISSIBILITY (TZ) DISTRIBUTION**********", "", "",
                    " K = 1", "", "     .0   4.0    .0    .0    .0    .0", "", " K = 2", "",
                    "   63.3  63.3  63.3  63.3  63.3  63.3"});
  EXPECT_EQ(report(), expected);

  // Print switch off: the modification echo only.
  start(modifications("0 1 0 0", deck_text({"4 2 1 2.5"})));
  read_transmissibility_modifications(s, files);
  EXPECT_EQ(s.TY(4, 2, 1), 2.5f);
  EXPECT_EQ(report().find("DISTRIBUTION"), std::string::npos);
}

// Clogging refreshes the faces from the reduced conductances; the faces the deck set by hand
// keep what it meant: a zeroed interface stays closed, a modified face is reduced with its
// blocks, and a face the rock leaves closed but the deck opened keeps the deck's value.
TEST_F(TransmissibilityDeckTest, HandSetFacesSurviveTheRefreshForClogging) {
  start(deck_text({"ZEROING", "2", "1", "2 1", "5"}) +
            modifications("3 0 0 0", deck_text({"3 1 1 20.0", "4 1 2 0.0", "6 1 1 9.0"})),
        1);
  s.KX(5, 1, 1) = s.KX(6, 1, 1) = 0;  // blocks 5 and 6 of layer 1 closed in x
  compute_transmissibility(s);
  read_transmissibility_modifications(s, files);
  const float open_x = s.TX(2, 1, 1), open_z = s.TZ(1, 1, 2);
  ASSERT_GT(open_x, 0.0f);
  EXPECT_EQ(s.TX(6, 1, 1), 9.0f);  // between two closed blocks: opened by hand

  // Clogging halves the conductances of blocks 2 to 4 of layer 1 (KFAC 2).
  for (int i = 2; i <= 4; ++i) s.KFAC(i, 1, 1) = 2.0f;
  s.TREFRESH = 2.0f;
  compute_transmissibility(s);
  EXPECT_FLOAT_EQ(s.TX(2, 1, 1), open_x * 2.0f / 3.0f);  // series of 1 and 1/2
  EXPECT_FLOAT_EQ(s.TX(3, 1, 1), 20.0f / 2.0f);          // both blocks halved
  EXPECT_EQ(s.TX(4, 1, 2), 0.0f);                        // modified to zero, layer 2
  EXPECT_EQ(s.TX(6, 1, 1), 9.0f);
  EXPECT_EQ(s.TZ(5, 1, 2), 0.0f);    // zeroed under column 5
  EXPECT_EQ(s.TZ(1, 1, 2), open_z);  // untouched, unclogged
  EXPECT_FLOAT_EQ(s.TZ(2, 1, 2), open_z * 2.0f / 3.0f);
}

TEST_F(TransmissibilityDeckTest, Refusals) {
  struct Case {
    std::string deck;
    int kzero;
    int line;
    const char* message;
  };
  const std::string none = modifications("0 0 0 0");
  const Case cases[] = {
      {modifications("1 0 0 0", deck_text({"8 1 1 2.0"})), 0, 3,
       "expected I from 1 to 7 for a TX modification, found 8"},
      {modifications("0 1 0 0", deck_text({"1 3 1 2.0"})), 0, 3,
       "expected J from 1 to 2 for a TY modification, found 3"},
      {modifications("0 0 1 0", deck_text({"1 1 0 2.0"})), 0, 3,
       "expected K from 1 to 3 for a TZ modification, found 0"},
      {modifications("0 0 1 0", deck_text({"7 1 2 2.0"})), 0, 3,
       "expected I from 1 to 6 for a TZ modification, found 7"},
      {modifications("0 -1 0 0"), 0, 2,
       "expected a count of 0 or more for TY modifications, found -1"},
      {deck_text({"ZEROING", "1", "1", "4"}) + none, 1, 4,
       "expected K of a TZ zeroing from 1 to 3, found 4"},
      {deck_text({"ZEROING", "2", "1", "2 1", "7"}) + none, 1, 5,
       "expected I of a TZ zeroing from 1 to 6, found 7"},
      {deck_text({"ZEROING", "1", "-1"}) + none, 1, 3,
       "expected a count of 0 or more for TZ zeroing records, found -1"},
      {deck_text({"ZEROING", "2", "1", "2 -3"}) + none, 1, 4,
       "expected a count of 0 or more for TZ zeroing columns, found -3"},
  };
  for (const Case& c : cases) {
    start(c.deck, c.kzero);
    EXPECT_EQ(error_of([&] { read_transmissibility_modifications(s, files); }),
              at_line(c.line, c.message));
  }
}

}  // namespace
}  // namespace quelm::deck_test
