// The well reader on tiny decks: records consumed, productivity indices, the echo, refusals.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "deck/deck.h"
#include "state/run_files.h"
#include "state/simulation_state.h"
#include "support/test_support.h"

namespace quelm {
namespace {

// A uniform grid of NX x 1 x NZ blocks.
std::unique_ptr<Domain> make_grid(int nx, int nz, float dx, float dy, float dz, float k) {
  auto s = std::make_unique<Domain>();
  s->NX = nx;
  s->NY = 1;
  s->NZ = nz;
  // Grid indices count from 1 in every direction. Only the two horizontal permeabilities are
  // filled in, and tests change single blocks afterwards to get special cases.
  for (int kk = 1; kk <= nz; ++kk)
    for (int i = 1; i <= nx; ++i) {
      s->DX(i, 1, kk) = dx;
      s->DY(i, 1, kk) = dy;
      s->DZ(i, 1, kk) = dz;
      s->KX(i, 1, kk) = k;
      s->KY(i, 1, kk) = k;
    }
  return s;
}

// Runs the reader on `deck`; returns the printed report.
struct ReadResult {
  std::string report;
  // Tells whether an optional record was taken or left, which the stored values alone might not
  // show.
  int lines = 0;  // deck lines consumed
};
ReadResult read_wells(Domain& s, const std::string& deck) {
  // Declared before the files so that it is destroyed after them, also when the reader throws. A
  // RunError passes through to the caller, and then no result is returned.
  quelm::testing::ScratchDir dir;
  dir.write("BE3.DAT", deck);
  RunFiles files;
  files.deck.open((dir.path() / "BE3.DAT").string(), recordio::Status::kOld);
  files.report.open((dir.path() / "REPORT.OUT").string(), recordio::Status::kUnknown);
  read_vertical_wells(s, files);
  // Closing first makes sure that everything written is in the file before it is read back.
  files.report.close();
  return {dir.read("REPORT.OUT"), files.deck.line()};
}

TEST(ReadVerticalWells, WaterfloodWellsEchoTheirRateNodesAndBlocks) {
  auto s = make_grid(20, 1, 50.0f, 100.0f, 30.0f, 400.0f);
  // Each well has a name card, a record with IW, JW, KTOP, NLAY, the type code and four rates,
  // then one record per layer with RW, SKIN and BHFP.
  const ReadResult r =
      read_wells(*s,
                 "WELLS: WATER INJECTOR AND DAMAGED PRODUCER\n"
                 "       2\n"
                 "WI-1\n"
                 "       1       1       1       1       2     0.0  -300.0     0.0     0.0\n"
                 "    0.25     0.0  4500.0\n"
                 "PX-20\n"
                 "      20       1       1       1      -1     0.0     0.0     0.0     0.0\n"
                 "    0.25    30.0  1800.0\n");
  // The PID values agree with 0.00708 k h / (ln(RO/RW) + SKIN), where RO = 0.14 sqrt(50² + 100²) =
  // 15.65 and k h = 400 x 30. With RW = 0.25 the logarithm is 4.137, giving 84.96 / 4.137 = 20.537
  // for the injector; the skin of 30 brings the producer down to 84.96 / 34.137 = 2.489.
  EXPECT_EQ(
      r.report,
      "\r\n\r\n"
      "              RESERVOIR CONTAINS THE FOLLOWING RATE NODES          (FOR VERTICAL WELLS)\r\n"
      "\r\n"
      "    NODE        OIL(STBD)   WATER(STBD)   GAS(MCFD)   TOTAL(RBD)   BHFP(PSIA)   PID\r\n"
      "   1  1  1           .00      -300.00          .00          .00      4500.00 20.537001\r\n"
      "  20  1  1           .00          .00          .00          .00      1800.00  2.488801\r\n"
      "\r\n\r\n"
      "              BLOCK   1  1  1 CONTAINS A RATE SPECIFIED WATER INJECTION WELL\r\n"
      "              BLOCK  20  1  1 CONTAINS AN EXPLICIT PRESSURE SPECIFIED PRODUCING WELL\r\n");
  EXPECT_EQ(r.lines, 8);
  EXPECT_EQ(s->NVW, 2);
  // WELLID counts wells from 0, while WTYPE, BHFP and the numbers held in BLKWELL count from 1, so
  // both this line and the next look at well 2.
  EXPECT_EQ(std::string(s->WELLID[1].data(), 5), "PX-20");
  EXPECT_EQ(s->WTYPE(2), -1);
  EXPECT_FLOAT_EQ(s->BHFP(2, 1), 1800.0f);
  EXPECT_EQ(s->BLKWELL(1, 1, 1), 1);
  EXPECT_EQ(s->BLKWELL(20, 1, 1), 2);
  // Zero marks a block without a well, which is why well numbers start at 1.
  EXPECT_EQ(s->BLKWELL(2, 1, 1), 0);
}

// The injected concentrations follow the sign of the water rate (any code) and the microbial
// switch; without them the next record is the next well's identifier card.
TEST(ReadVerticalWells, ConcentrationRecordOnlyForNegativeWaterRateWithMicrobesOn) {
  struct Case {
    int kmic, code;
    const char* qwsp;
    bool reads;
  };
  // The first case meets both conditions; the second turns the microbes off and the fourth makes
  // the rate zero. The third has the code of a producer and still reads the record, because the
  // sign of the rate decides and not the code.
  for (const Case c : {Case{1, 2, "-80.0", true}, Case{0, 2, "-80.0", false},
                       Case{1, 1, "-5.0", true}, Case{1, 2, "0.0", false}}) {
    SCOPED_TRACE(::testing::Message() << c.kmic << " " << c.code << " " << c.qwsp);
    auto s = make_grid(25, 1, 30.0f, 60.0f, 12.0f, 250.0f);
    s->KMIC = c.kmic;
    // A preset that no deck here contains, so a value still at 9.0 afterwards proves that nothing
    // was stored.
    s->CINJ(1, 1) = s->CINJ(1, 2) = 9.0f;
    std::string deck = "WELLS\n 2\nIN-1\n 1 1 1 1 " + std::to_string(c.code) + " 0.0 " + c.qwsp +
                       " 0.0 0.0\n 0.25 0.0 4000.0\n";
    if (c.reads) deck += " 8.0 0.4\n";
    // The second well checks the position in the deck: one record too many or too few before it,
    // and its name card would be taken for data or its data for a name.
    deck += "PR-25\n 25 1 1 1 -11 0.0 0.0 0.0 0.0\n 0.25 0.0 1900.0\n";
    const ReadResult r = read_wells(*s, deck);
    EXPECT_EQ(r.lines, c.reads ? 9 : 8);
    EXPECT_FLOAT_EQ(s->CINJ(1, 1), c.reads ? 8.0f : 9.0f);
    EXPECT_FLOAT_EQ(s->CINJ(1, 2), c.reads ? 0.4f : 9.0f);
    EXPECT_EQ(s->IW(2), 25);
    EXPECT_FLOAT_EQ(s->BHFP(2, 1), 1900.0f);
    // RO = 0.14 sqrt(30² + 60²) = 9.39, so PID = 0.00708 x 250 x 12 / ln(9.39 / 0.25) = 21.24 /
    // 3.626 = 5.8575.
    EXPECT_NE(r.report.find("  25  1  1           .00          .00          .00          .00"
                            "      1900.00  5.857536\r\n"),
              std::string::npos);
  }
}

TEST(ReadVerticalWells, NoWellsReadsTitleAndCountOnly) {
  auto s = make_grid(3, 1, 100.0f, 100.0f, 10.0f, 100.0f);
  s->NVW = 2;  // a previous definition
  // The line after the count must stay unread, and with no wells not even the table heading is
  // printed.
  const ReadResult r = read_wells(*s, "NO WELLS\n 0\nA\n");
  EXPECT_EQ(s->NVW, 0);
  EXPECT_EQ(r.lines, 2);
  EXPECT_EQ(r.report, "");
}

TEST(ReadVerticalWells, TwoLayerWellAndUndefinedCodeWell) {
  auto s = make_grid(3, 2, 100.0f, 100.0f, 10.0f, 100.0f);
  s->KX(2, 1, 2) = 0.0f;  // no productivity, no failure
  const ReadResult r = read_wells(*s,
                                  "TWO WELLS\n 2\nP1\n 1 1 1 2 1 100.0 0.0 0.0 0.0\n"
                                  " 0.25 0.0 1000.0\n 0.25 2.0 1010.0\nOBS\n"
                                  " 2 1 2 1 0 0.0 0.0 0.0 0.0\n 0.25 0.0 500.0\n");
  // Title and count, then 2 + 2 lines for the well with two layers and 2 + 1 for the other: 9.
  EXPECT_EQ(r.lines, 9);
  EXPECT_EQ(s->PID(2, 2), 0.0f);
  // The layers differ only in skin, 0 against 2: 7.08 / 4.372 = 1.62 against 7.08 / 6.372 = 1.11.
  EXPECT_GT(s->PID(1, 1), s->PID(1, 2));  // the skin of layer 2
  EXPECT_EQ(s->BLKWELL(1, 1, 1), 1);
  EXPECT_EQ(s->BLKWELL(1, 1, 2), 1);
  EXPECT_EQ(s->BLKWELL(2, 1, 2), 2);
  // The report has to end here: the well with code 0 gets a row in the node table but no line
  // saying what kind of well its block contains.
  const std::string tail =
      "\r\n\r\n"
      "              BLOCK   1  1  1 CONTAINS A RATE SPECIFIED PRODUCING WELL\r\n"
      "              BLOCK   1  1  2 CONTAINS A RATE SPECIFIED PRODUCING WELL\r\n";
  // Without this stop, a report shorter than the tail would make the unsigned difference below
  // wrap around.
  ASSERT_GE(r.report.size(), tail.size());
  EXPECT_EQ(r.report.substr(r.report.size() - tail.size()), tail);
  EXPECT_NE(r.report.find("   2  1  2           .00          .00          .00          .00"
                          "       500.00   .000000\r\n"),
            std::string::npos);
  // The second layer shows the full well rate of 100, not a share of it.
  EXPECT_NE(r.report.find("   1  1  2        100.00"), std::string::npos);
}

TEST(ReadVerticalWells, RefusesWellsItCannotPlaceOrIndex) {
  struct Case {
    const char* deck;
    const char* message;
  };
  // A valid well added after every faulty deck, so that the input does not end at the record to be
  // refused.
  const std::string ok = "A\n 1 1 1 1 1 0.0 0.0 0.0 0.0\n 0.25 0.0 100.0\n";
  // Checks run in deck order, so each case is sound up to its fault. Layers are named by their K
  // in the grid: the last case completes only K = 2, and its first layer record is reported as
  // layer 2. KTOP 2 with NLAY 2 spans 2 .. 3 and leaves the two-layer grid.
  const Case cases[] = {
      {"T\n 1000\n", "line 2: expected NVW from 0 to 999, found 1000"},
      {"T\n -1\n", "line 2: expected NVW from 0 to 999, found -1"},
      {"T\n 1\nA\n 4 1 1 1 1 0.0 0.0 0.0 0.0\n",
       "line 4: expected IW of well 1 (A) from 1 to 3, found 4"},
      {"T\n 1\nA\n 1 2 1 1 1 0.0 0.0 0.0 0.0\n",
       "line 4: expected JW of well 1 (A) from 1 to 1, found 2"},
      {"T\n 1\nA\n 1 1 1 -1 1 0.0 0.0 0.0 0.0\n",
       "line 4: expected NLAY of well 1 (A) of at least 0, found -1"},
      {"T\n 1\nA\n 1 1 2 2 1 0.0 0.0 0.0 0.0\n",
       "line 4: expected the completed layers KTOP .. KTOP+NLAY-1 of well 1 (A) within 1 .. 2, "
       "found 2 .. 3"},
      {"T\n 1\nA\n 1 1 0 1 1 0.0 0.0 0.0 0.0\n",
       "line 4: expected the completed layers KTOP .. KTOP+NLAY-1 of well 1 (A) within 1 .. 2, "
       "found 0 .. 0"},
      {"T\n 2\nA\n 1 1 1 2 1 0.0 0.0 0.0 0.0\n 0.25 0.0 100.0\n 0.25 0.0 100.0\n"
       "B2\n 1 1 2 1 -1 0.0 0.0 0.0 0.0\n",
       "line 8: expected one well per block, found well 2 (B2) completed in block (1,1,2) that "
       "already holds well 1 (A)"},
      {"T\n 1\nA\n 1 1 1 1 1 0.0 0.0 0.0 0.0\n 0.0 0.0 100.0\n",
       "line 5: expected RW above 0 for layer 1 of well 1 (A), found 0"},
      // RW equal to the equivalent radius of a 3 ft x 4 ft block: ln(RO/RW) + SKIN = 0.
      {"T\n 1\nA\n 3 1 1 1 1 0.0 0.0 0.0 0.0\n 0.7 0.0 100.0\n",
       "line 5: expected ln(RO/RW)+SKIN not 0 and finite for layer 1 of well 1 (A), found 0"},
      // A block of no area has no equivalent radius.
      {"T\n 1\nA\n 3 1 2 1 1 0.0 0.0 0.0 0.0\n 0.25 0.0 100.0\n",
       "line 5: expected ln(RO/RW)+SKIN not 0 and finite for layer 2 of well 1 (A), found -inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deck);
    auto s = make_grid(3, 2, 100.0f, 100.0f, 10.0f, 100.0f);
    // Sides of 3 and 4 give a diagonal of 5 and RO = 0.14 x 5 = 0.7, the RW used in the case with
    // a zero denominator.
    s->DX(3, 1, 1) = 3.0f;
    s->DY(3, 1, 1) = 4.0f;
    // With both sides zero RO is 0, and its logarithm is the -inf of the last message.
    s->DX(3, 1, 2) = s->DY(3, 1, 2) = 0.0f;
    try {
      read_wells(*s, std::string(c.deck) + ok);
      // Reached only when the reader returns normally. The failure is not fatal, so the remaining
      // cases still run.
      ADD_FAILURE() << "not refused";
    } catch (const RunError& e) {
      const std::string what = e.what();
      // A search and not a full comparison: text before the file name or after the message is left
      // open.
      EXPECT_NE(what.find(std::string("BE3.DAT ") + c.message), std::string::npos) << what;
    }
  }
}

}  // namespace
}  // namespace quelm
