// Run control: listing intervals, step and stopping limits, the solver echo by method code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck/deck.h"
#include "deck/deck_fixture.h"

namespace quelm {
namespace {

using deck_test::DeckTest;

std::string run_control_deck(int method, int nstepmax) {
  return deck_test::deck_text({"LISTING INTERVALS", "1 5 3 1 2", "LIMITS"}) +
         std::to_string(nstepmax) + " 1.5 0.5 365.0 50.0 1.0E7 1000.0 5000.0\nSOLVER\n" +
         std::to_string(method) + " 200 1.3 0.02 0.0 0.03 80.0\n";
}

// The step limit of 16 is the one the echo test passes in. The GOR limit of 1.0E7 needs nine
// characters with its decimal point but has a field of eight, so asterisks are printed; the stored
// value is unaffected.
const std::string kLimits = deck_test::report_lines({
    "",
    "",
    "              MAXIMUM NUMBER OF TIME-STEPS =   16",
    "              FACTOR FOR INCREASING DELT =  1.500000   WHEN DSMAX AND DPMAX NOT EXCEEDED.",
    "              FACTOR FOR DECREASING DELT =   .500000   WHEN DSMAX OR DPMAX IS EXCEEDED.",
    "              MAXIMUM SIMULATION TIME = 365.000000",
    "              MAXIMUM RESERVOIR WOR/TIME-STEP =     50. STB/STB",
    "              MAXIMUM RESERVOIR GOR/TIME-STEP =******** SCF/STB",
    "              MINIMUM AVERAGE RESERVOIR PRESSURE/TIME-STEP =   1000.",
    "              MAXIMUM AVERAGE RESERVOIR PRESSURE/TIME-STEP =   5000.",
    "",
    "",
});

// These two limits come from the end of the solver record, yet they are echoed for each method
// code, including one that prints no solver lines.
const std::string kCriteria = deck_test::report_lines({
    "",
    "              AUTOMATIC TIME STEP CRITERIA:",
    "                   MAXIMUM ALLOWED SATURATION CHANGE (DSMAX) =      .0300",
    "                   MAXIMUM ALLOWED PRESSURE CHANGE   (DPMAX) =    80.0000",
    "",
});

struct MethodEcho {
  int method;
  std::string echo;  // between the limits and the time-step criteria
};

class RunControlEcho : public DeckTest, public ::testing::WithParamInterface<MethodEcho> {};

TEST_P(RunControlEcho, ShowsTheSolverLinesOfTheMethodCode) {
  const MethodEcho& c = GetParam();
  open_deck(run_control_deck(c.method, 16));
  // Both counters start at different nonzero values, so a reset, an increment or a mix-up of the
  // two would show at the end.
  s.deck_lines = 30;
  s.ic_lines = 7;
  read_run_control(s, files);
  // The three parts are joined with nothing between them, so each must carry its own blank lines.
  EXPECT_EQ(report(), kLimits + c.echo + kCriteria);

  // Whatever the code, the LSOR settings are kept.
  EXPECT_EQ(s.METHOD, c.method);
  EXPECT_EQ(s.MITR, 200);
  EXPECT_EQ(s.OMEGA, 1.3f);
  EXPECT_EQ(s.TOL, 0.02f);
  EXPECT_EQ(s.TOL1, 0.0f);
  EXPECT_EQ(s.DSMAX, 0.03f);
  EXPECT_EQ(s.DPMAX, 80.0f);
  EXPECT_EQ(s.NSTEPMAX, 16);
  EXPECT_EQ(s.DTINC, 1.5f);
  EXPECT_EQ(s.DTDEC, 0.5f);
  EXPECT_EQ(s.TIMEMAX, 365.0f);
  EXPECT_EQ(s.WORLIM, 50.0f);
  EXPECT_EQ(s.GORLIM, 1.0e7f);
  EXPECT_EQ(s.PAVGMIN, 1000.0f);
  EXPECT_EQ(s.PAVGMAX, 5000.0f);
  const Listings& l = s.listings;
  EXPECT_EQ(l.lsor_interval, 1);
  EXPECT_EQ(l.coefficient_interval, 5);
  EXPECT_EQ(l.block_property_interval, 3);
  EXPECT_EQ(l.transmissibility_switch, 1);
  EXPECT_EQ(l.debug, 2);
  // Each next_ value has to start equal to its interval, here 1, 5 and 3. The switch and the debug
  // level have no such partner.
  EXPECT_EQ(l.next_lsor, 1);
  EXPECT_EQ(l.next_coefficient, 5);
  EXPECT_EQ(l.next_block_property, 3);
  // Copied unchanged into a restart deck: neither counter moves.
  EXPECT_EQ(s.deck_lines, 30);
  EXPECT_EQ(s.ic_lines, 7);
  EXPECT_EQ(files.deck.line(), 6);
}

// Code 2 is the one that lists the iteration settings; 1 and 3 print just the method's name. Code
// 7 is not refused: its echo is empty and the time-step criteria follow the limits directly.
INSTANTIATE_TEST_SUITE_P(
    Methods, RunControlEcho,
    ::testing::Values(
        MethodEcho{1, deck_test::report_lines({"", "", "              SOLUTION METHOD IS BAND"})},
        MethodEcho{2,
                   deck_test::report_lines({
                       "",
                       "",
                       "              SOLUTION METHOD IS LSOR:",
                       "                   MAXIMUM NUMBER OF ITERATIONS      (MITR) =        200",
                       "                   INITIAL ACCELERATION PARAMETER    (OMEGA) =     1.3000",
                       "                   MAXIMUM PRESSURE RESIDUAL          (TOL) =      .0200",
                       "                   PARAMETER FOR CHANGING OMEGA      (TOL1) =      .0000",
                   })},
        MethodEcho{3, deck_test::report_lines({"", "", "              SOLUTION METHOD IS D4."})},
        MethodEcho{7, ""}),
    [](const ::testing::TestParamInfo<MethodEcho>& info) {
      // GoogleTest needs a distinct name of letters and digits for each case, and the method code
      // supplies it, as in Code7.
      return "Code" + std::to_string(info.param.method);
    });

using ReadRunControl = DeckTest;

// The method code is a valid 2, so the step limit is what gets refused. The message allows 0,
// which makes -1 the nearest value outside the range.
TEST_F(ReadRunControl, RefusesANegativeStepLimitAtItsRecord) {
  open_deck(run_control_deck(2, -1));
  EXPECT_EQ(error_of([&] { read_run_control(s, files); }),
            at_line(4, "expected NSTEPMAX of 0 or more, found -1"));
}

}  // namespace
}  // namespace quelm
