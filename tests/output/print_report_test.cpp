// The printed report: summary block values and largest changes, map selection and row wrapping.
#include <algorithm>
#include <string>
#include <vector>

#include "output/output.h"
#include "output/output_fixture.h"

namespace quelm::output_test {
namespace {

// Counts lines and not occurrences: a line holding the text twice adds one.
int count_lines(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(text) != std::string::npos;
  }));
}

// The first match in file order wins. The result refers into the caller's vector, which must
// therefore outlive it.
const std::string& line_with(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) return l;
  static const std::string none = "(no line with " + text + ")";
  return none;
}

// With old and current arrays equal, each change a report shows comes from what the test itself
// assigns afterwards.
class PrintReportTest : public OutputTest {
 protected:
  // 2 x 1 x 2 blocks at rest: current and start-of-step arrays equal.
  void SetUp() override {
    set_grid(2, 2);
    for (Grid* g : {&s->P, &s->POLD}) g->fill(2000.0f);
    for (Grid* g : {&s->SO, &s->SOOLD}) g->fill(0.7f);
    for (Grid* g : {&s->SW, &s->SWOLD}) g->fill(0.3f);
  }
};

TEST_F(PrintReportTest, SummaryBlockValuesInTheirFields) {
  s->TIME = 12.5f;
  s->PAVG = 2010.4f;
  s->PAVGPREV = 2000.0f;
  s->P(2, 1, 1) = 2030.0f;  // +30 met first in layer, row, column order
  s->P(1, 1, 2) = 1970.0f;  // -30 of equal size later: not reported
  // The difference is formed in double and rounded once to float, so the change still prints as
  // .1230E-01 to four digits.
  s->SO(1, 1, 2) = static_cast<float>(0.7 - 0.0123);
  s->SW(1, 1, 2) = static_cast<float>(0.3 + 0.0123);
  // The report shows this ratio in SCF/STB, so 0.75 prints as 750., while CGOR is printed as it
  // stands, 612.
  s->GOR = 0.75f;  // MSCF/STB
  s->CGOR = 612.0f;
  s->WOR = 0.125f;
  s->CUMWI = 29460.0f;
  // The report prints one less than the step number passed: 6 here gives TIME STEP NUMBER 5 below.
  print_report(*s, 6, 1.5f, report());
  const std::vector<std::string> lines = report_lines();

  EXPECT_EQ(line_with(lines, "ELAPSED TIME"),
            " ELAPSED TIME (DAYS)        =    12.50   TIME STEP NUMBER            =    5       "
            "TIME STEP SIZE (DAYS)       =     1.50");
  EXPECT_EQ(line_with(lines, "CURRENT AVG"),
            " CURRENT AVG RES PRESSURE    =   2010.4   PREVIOUS AVG RES PRESSURE    =   2000.0   "
            "PRESSURE DPMAX(  2,  1,  1)  =     30.0");
  // Gas saturation did not change, so no block was ever picked for it and its indices print as 0,
  // 0, 0.
  EXPECT_EQ(line_with(lines, "OIL DSMAX"),
            " OIL DSMAX(  1,  1,  2)      =-.1230E-01   GAS DSMAX(  0,  0,  0)      = .0000E+00   "
            "WATER DSMAX(  1,  1,  2)     = .1230E-01");
  EXPECT_EQ(line_with(lines, "CUM. WATER INJECTION"),
            " WATER INJECTION RATE (STB/D)=       .0   CUM. WATER INJECTION (STB)   =  .2946E+05");
  EXPECT_EQ(line_with(lines, "PRODUCING WOR"),
            " PRODUCING WOR (STB/STB)     =     .125   CUM. WOR (STB/STB)          =     .000");
  EXPECT_EQ(line_with(lines, "PRODUCING GOR"),
            " PRODUCING GOR (SCF/STB)     =     750.   CUM. GOR (SCF/STB)          =     612.");
  // The box, the maps of pressure and saturations only (no selector set), the closing line.
  EXPECT_EQ(count_lines(lines, "SUMMARY REPORT: MICROBIAL TRANSPORT"), 1);
  EXPECT_EQ(count_lines(lines, "INITIAL ARRAYS"), 0);
  // The pressure map's heading contains this word too, so zero means that map is absent as well.
  EXPECT_EQ(count_lines(lines, "DISTRIBUTION"), 0);
  EXPECT_EQ(count_lines(lines, "END OF REPORT"), 1);
}

// The first report finds -100 psi at block (2,1,2) and +0.01 gas at (1,1,1). The second finds no
// change: its sizes print as zero, but the block indices stay those of the first.
TEST_F(PrintReportTest, BlocksOfTheLargestChangesCarryOverWhenNothingChanges) {
  s->P(2, 1, 2) = 1900.0f;
  s->SG(1, 1, 1) = 0.01f;
  print_report(*s, 2, 1.0f, report());
  // Making the old arrays equal to the current ones is what leaves the second report without any
  // change.
  s->POLD = s->P;
  s->SGOLD = s->SG;
  print_report(*s, 3, 1.0f, report());
  const std::vector<std::string> lines = report_lines();
  std::vector<std::string> dp, ds;
  for (const std::string& l : lines) {
    if (const auto at = l.find("PRESSURE DPMAX"); at != std::string::npos)
      dp.push_back(l.substr(at));
    // The water change follows on the same line, so the gas part is cut to its 39 characters; the
    // pressure part ends its line and needs no cut.
    if (const auto at = l.find("GAS DSMAX"); at != std::string::npos)
      ds.push_back(l.substr(at, 39));
  }
  ASSERT_EQ(dp.size(), 2u);
  EXPECT_EQ(dp[0], "PRESSURE DPMAX(  2,  1,  2)  =   -100.0");
  EXPECT_EQ(dp[1], "PRESSURE DPMAX(  2,  1,  2)  =       .0");
  ASSERT_EQ(ds.size(), 2u);
  EXPECT_EQ(ds[0], "GAS DSMAX(  1,  1,  1)      = .1000E-01");
  EXPECT_EQ(ds[1], "GAS DSMAX(  1,  1,  1)      = .0000E+00");
}

// Step number 1 gives the initial maps without the summary box or the closing line. PINIT = 0 adds
// the INITIAL ARRAYS line and PINIT = 1 leaves it out.
TEST_F(PrintReportTest, InitialArraysWithAndWithoutTheEquilibriumLine) {
  struct Case {
    int pinit;
    int initial_lines;
  };
  for (const Case c : {Case{0, 1}, Case{1, 0}}) {
    SCOPED_TRACE(c.pinit);
    s->PINIT = c.pinit;
    // Opening the same name again starts the file afresh; otherwise the second case would also
    // count the maps of the first.
    report_unit.open("REPORT.OUT", recordio::Status::kUnknown);
    print_report(*s, 1, 1.0f, report());
    const std::vector<std::string> lines = report_lines();
    EXPECT_EQ(count_lines(lines, "******* INITIAL ARRAYS *******"), c.initial_lines);
    EXPECT_EQ(count_lines(lines, "SUMMARY REPORT"), 0);
    EXPECT_EQ(count_lines(lines, "END OF REPORT"), 0);
    // The four maps of step 1, two layers each; the bubble points only by their selector.
    EXPECT_EQ(count_lines(lines, "RESERVOIR PRESSURE DISTRIBUTION"), 1);
    EXPECT_EQ(count_lines(lines, "GAS SATURATION"), 1);
    EXPECT_EQ(count_lines(lines, "BUBBLE POINT"), 0);
    // One second-layer header for each of the four maps.
    EXPECT_EQ(count_lines(lines, " K = 2"), 4);
    EXPECT_EQ(line_with(lines, " .700"), "       .700  .700");
  }
}

// On a later step only the maps whose selector is set are printed: gas and bubble point here, with
// no oil or pressure map.
TEST_F(PrintReportTest, SelectorsPickTheMapsOfAPeriod) {
  s->PRINT_PBUB = 1;
  s->PRINT_SG = 1;
  s->PBUB.fill(1500.0f);
  print_report(*s, 4, 1.0f, report());
  const std::vector<std::string> lines = report_lines();
  EXPECT_EQ(count_lines(lines, "OIL SATURATION"), 0);
  EXPECT_EQ(count_lines(lines, "RESERVOIR PRESSURE"), 0);
  EXPECT_EQ(count_lines(lines, "GAS SATURATION"), 1);
  EXPECT_EQ(count_lines(lines, "BUBBLE POINT PRESSURE DISTRIBUTION"), 1);
  // With NY = 1 each layer is a single row, so two layers give two such lines.
  EXPECT_EQ(count_lines(lines, "      1500. 1500."), 2);
}

// 25 columns: pressure rows wrap after 20 values, concentration rows after 11 and 22. With the
// transport never run the concentration maps print zeros.
TEST_F(PrintReportTest, TwentyFiveColumnsWrapTheRows) {
  // This replaces the 2 x 2 size from SetUp; the arrays keep their fill, and pressure is set again
  // below.
  set_grid(25, 1);
  s->P.fill(2500.0f);
  s->PRINT_CONC = 1;
  // Column 25 is the last value of the third line of its map, and column 12 in the next statement
  // is the first value of the second line, so both wrap points are checked.
  s->CMIC(25, 1, 1) = 0.25f;
  s->PHIRED(12, 1, 1) = 0.0125f;
  print_report(*s, 1, 1.0f, report());
  const std::vector<std::string> lines = report_lines();

  std::string p20 = "     ";
  for (int i = 0; i < 20; ++i) p20 += " 2500.";
  const auto row = std::find(lines.begin(), lines.end(), p20);
  // Stops the test before the iterator is read; the line after the match must hold the remaining 5
  // of the 25 values.
  ASSERT_NE(row, lines.end());
  EXPECT_EQ(*(row + 1), "      2500. 2500. 2500. 2500. 2500.");

  // After the concentration heading: no layer headers, three lines per map.
  const auto conc = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("CHEMICAL CONCENTRATION DISTRIBUTION") != std::string::npos;
  });
  ASSERT_NE(conc, lines.end());
  // The step 1 maps printed earlier have layer headers, so the counts below start at the
  // concentration heading.
  const std::vector<std::string> tail(conc, lines.end());
  EXPECT_EQ(count_lines(tail, "K ="), 0);
  // One blank and eleven fields of 11 characters; 25 columns then split into 11, 11 and 3.
  std::string zeros11 = " ";
  for (int i = 0; i < 11; ++i) zeros11 += "       .000";
  EXPECT_EQ(count_lines(tail, zeros11), 4);  // nutrient 2, microbe 2
  // All three nutrient lines hold three zeros in a row, and so do the first two microbe lines. The
  // third microbe line ends in .250 and the porosity map prints four decimals, so neither adds to
  // the 5.
  EXPECT_EQ(count_lines(tail, "        .000       .000       .000"), 5);
  EXPECT_EQ(line_with(tail, ".250"), "        .000       .000       .250");
  // The leading blank and two fields of 11 make 23 characters: columns 12 and 13.
  EXPECT_EQ(line_with(tail, ".0125").substr(0, 23), "       .0125      .0000");
  EXPECT_EQ(line_with(tail, "REDUCTION").find("=== POROSITY REDUCTION (FRACTION) ==="), 4u);
}

}  // namespace
}  // namespace quelm::output_test
