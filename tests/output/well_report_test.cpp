// Completion accounting, the well report and the summary table.
#include "output/well_report.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "recordio/recordio.h"
#include "state/simulation_state.h"
#include "support/test_support.h"

namespace quelm {
namespace {

using testing::lines_of;

// The rule that stands above the totals line, also when no well line precedes it.
const std::string kDashes = "            " + std::string(102, '-');

// A 5 x 1 x 2 grid with a two-layer producer in column 5 (oil, water and gas in layer 1, water
// only in layer 2) and a one-layer water injector in column 1.
class WellReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s->NX = 5;
    s->NY = 1;
    s->NZ = 2;
    s->NVW = 2;
    // WELLID counts wells from 0 while IW, JW, KTOP and NLAY count from 1, so WELLID[0] names well
    // 1.
    s->WELLID[0] = {'P', 'R', '-', '5', ' '};
    s->WELLID[1] = {'W', 'I', '-', '1', ' '};
    s->IW(1) = 5, s->JW(1) = 1, s->KTOP(1) = 1, s->NLAY(1) = 2;
    s->IW(2) = 1, s->JW(2) = 1, s->KTOP(2) = 1, s->NLAY(2) = 1;
    for (int k = 1; k <= 2; ++k) {
      // The calculated pressure fills the CALC column and prints as -1.; BHFP fills SPEC as 1800.
      s->BHFPC(1, k) = -1.0f;
      s->BHFP(1, k) = 1800.0f;
      s->PID(1, k) = 2.4888f;
    }
    s->BHFPC(2, 1) = 2130.4f;
    s->BHFP(2, 1) = 4500.0f;
    s->PID(2, 1) = 20.537f;
    s->QOB(5, 1, 1) = 100.0f * 5.615f;  // 100 STB/D
    s->QWB(5, 1, 1) = 10.0f * 5.615f;   // 10 STB/D
    s->QGB(5, 1, 1) = 50000.0f;         // 50 MCF/D
    s->QWB(5, 1, 2) = 20.0f * 5.615f;
    // Injection is negative: the report shows this well at -300 and the totals subtract it.
    s->QWB(1, 1, 1) = -300.0f * 5.615f;
    // A rate in a block no well is completed in; it must not reach QOBP or the totals.
    s->QOB(3, 1, 1) = 7.0f;  // no completion there
    s->DELT = 2.0f;
    // The well report's heading prints this value as the elapsed time.
    s->TEND = 1.0f;
  }

  // The unit is closed before the file is read, so the lines returned are the complete report.
  std::vector<std::string> well_report() {
    recordio::OutputUnit out;
    out.open((dir.path() / "WELLS.OUT").string(), recordio::Status::kUnknown);
    write_well_report(*s, out);
    out.close();
    return lines_of(dir.read("WELLS.OUT"));
  }

  quelm::testing::ScratchDir dir;
  std::unique_ptr<Domain> s = std::make_unique<Domain>();
};

// Each call adds DELT times the rate to the cumulatives, so two calls cover 4 days. Water in layer
// 2 gives 4 x 20 / 1000 = 0.08, gas 4 x 50 / 1000 = 0.2 and the injector 4 x -300 / 1000 = -1.2.
TEST_F(WellReportTest, CumulativesAndLastAcceptedRatesOfTheCompletions) {
  report_wells(*s);
  report_wells(*s);
  EXPECT_NEAR(s->CUMOW(1, 1), 0.4f, 1e-5f);  // MSTB: 2 days x 100 STB/D, twice
  EXPECT_NEAR(s->CUMWW(1, 2), 0.08f, 1e-6f);
  EXPECT_NEAR(s->CUMGW(1, 1), 0.2f, 1e-6f);  // MMCF
  EXPECT_NEAR(s->CUMWW(2, 1), -1.2f, 1e-5f);
  // The last accepted rates are plain copies in the same units, hence the exact comparison.
  EXPECT_EQ(s->QOBP(5, 1, 1), s->QOB(5, 1, 1));
  EXPECT_EQ(s->QWBP(5, 1, 2), s->QWB(5, 1, 2));
  EXPECT_EQ(s->QGBP(5, 1, 1), 50000.0f);
  EXPECT_EQ(s->QWBP(1, 1, 1), s->QWB(1, 1, 1));
  EXPECT_EQ(s->QOBP(3, 1, 1), 0.0f);  // blocks without a completion are never written
  // The injector is completed in layer 1 only, so the block below it stays at zero.
  EXPECT_EQ(s->QWBP(1, 1, 2), 0.0f);
}

// The zero-oil second completion shows the ratios of the first; the injector, a new well,
// starts again from zero.
TEST_F(WellReportTest, HeadingsLinesRatioCarryOverAndTotals) {
  // A single call covers 2 days: the oil cumulative of 0.2 prints as 0., and the injector's -0.6
  // rounds to -1.
  report_wells(*s);
  const std::vector<std::string> lines = well_report();
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[3],
            "    ********** WELL REPORT FOR ALL ACTIVE WELLS     ELAPSED TIME =   1.000000 DAYS "
            "FROM BEGINNING OF SIMULATION **********");
  EXPECT_EQ(lines[8],
            "             WELL LOCATION    CALC    SPEC    SPEC    OIL     GAS    WATER    GOR  "
            "   WOR     OIL     GAS    WATER");
  // GOR is 50000 / 100 = 500 and WOR is 10 / 100 = .100, both from this completion's own rates.
  EXPECT_EQ(lines[11],
            "           PR-5    5  1  1     -1.   1800.  2.489     100.      50.      10.   500."
            "   .100      0.      0.      0.");
  EXPECT_EQ(lines[12],
            "           PR-5    5  1  2     -1.   1800.  2.489       0.       0.      20.   500."
            "   .100      0.      0.      0.");
  EXPECT_EQ(lines[13],
            "           WI-1    1  1  1   2130.   4500. 20.537       0.       0.    -300.     0."
            "   .000      0.      0.     -1.");
  EXPECT_EQ(lines[14], kDashes);
  // Water adds up to 10 + 20 - 300 = -270. The ratio columns stay blank, as ratios are not summed.
  EXPECT_EQ(lines[15],
            "            TOTALS                                    100.      50.    -270.      "
            "              0.      0.     -1.");
  EXPECT_EQ(lines[16], "");
}

// The headings come with the first completion of the first well, so without one the report starts
// directly with a well line or the dashes. The dashes, the totals and a closing blank line are
// written in any case.
TEST_F(WellReportTest, TotalsAloneWithoutAFirstCompletion) {
  const std::string zero_totals =
      "            TOTALS                                      0.       0.       0.           "
      "         0.      0.      0.";
  s->NVW = 0;
  EXPECT_EQ(well_report(), (std::vector<std::string>{kDashes, zero_totals, ""}));

  // A first well without completions: no headings, though the second well has its line.
  s->NVW = 2;
  s->NLAY(1) = 0;
  const std::vector<std::string> lines = well_report();
  // The injector's line, the dashes, the totals and the blank line.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 20), "           WI-1    1");
  EXPECT_EQ(lines[1], kDashes);
}

TEST(SummaryTableTest, HeadingAndLinesWithTheRecovery) {
  quelm::testing::ScratchDir dir;
  auto s = std::make_unique<Domain>();
  const std::string title = "WATERFLOOD OF A LINE";
  // The title has 20 characters and the rest of the field must be blank, since the first line is
  // compared over its full 80.
  std::fill(s->RUNTITLE.begin(), s->RUNTITLE.end(), ' ');
  std::copy(title.begin(), title.end(), s->RUNTITLE.begin());
  recordio::OutputUnit out;
  out.open((dir.path() / "RUN.SUM").string(), recordio::Status::kUnknown);
  write_summary_heading(*s, out);
  s->N = 14;
  s->TIME = 16.0f;
  s->PAVG = 2355.8f;
  s->QORATE = 76.2f;
  s->CUMO = 1224.7f;
  s->QWRATE = 1.1f;
  s->CUMW = 18.3f;
  s->WOR = 0.01f;
  s->PVINJ = 0.0504f;
  s->QWIRATE = 78.8f;
  // In barrels this is 16775, so the recovery is 1224.7 / 16775 = .07301, a fraction and not a
  // percentage.
  s->OIPI = 0.016775f;  // million STB
  write_summary_line(*s, out);
  s->OIPI = 0.0f;  // no oil in place: zero recovery, not 0/0
  write_summary_line(*s, out);
  out.close();
  const std::vector<std::string> lines = lines_of(dir.read("RUN.SUM"));
  // Nine heading lines, the last of them blank, and the two summary lines.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], title + std::string(60, ' '));
  EXPECT_EQ(lines[1], "   QUELM : MICROBIAL TRANSPORT SIMULATOR");
  EXPECT_EQ(lines[3], "   SUMMARY REPORT");
  EXPECT_EQ(lines[6].substr(0, 25), "  N     TIME   PRES.    R");
  EXPECT_EQ(lines[8], "");
  EXPECT_EQ(lines[9],
            "     14   16.00  2355.8    76.2    1224.7      .0      .0  .07301     1.1      18.3"
            "     .01    .0504      78.8");
  // Characters 57 to 64 are the recovery column, where the line before shows .07301.
  EXPECT_EQ(lines[10].substr(57, 8), "  .00000");
}

}  // namespace
}  // namespace quelm
