/*
 * Checks the time-step control of the simulator on small grids whose fields are set by hand, so
 * that each expected step can be worked out on paper. The largest pressure and saturation changes,
 * DPCHG and DSCHG, are measured from the difference between current and start-of-step values. They
 * then decide whether a step is taken or repeated shorter, and how long the next one is. The
 * stopping rules read ratios and average pressure instead, and return a rule number that selects
 * the message to print.
 */
#include "flow/step_control.h"

#include <gtest/gtest.h>

#include "books_fixture.h"

namespace quelm {
namespace {

using books_test::capture_report;
using books_test::make_domain;

struct StepCase {
  const char* what;
  float delt, dschg, dpchg, dtmin, dtmax, time, tchange;
  float expected;
};

// DSMAX 0.05, DPMAX 100, DTINC 2, DTDEC 0.5 throughout.
TEST(ChooseStepSizeTest, GrowsShrinksBoundsAndClips) {
  // The limits apply in turn: DELT is scaled, raised to DTMIN, cut to DTMAX, then clipped at
  // TCHANGE. With DTMIN 3 and DTMAX 2, a step of 1 grows to 2, is raised to 3 and ends at 2. In
  // the clipped case 1 grows to 2, but 10 + 2 passes 11.5, which leaves 1.5.
  const StepCase cases[] = {
      {"growth below both maxima", 1.0f, 0.01f, 10.0f, 0.1f, 10.0f, 0.0f, 100.0f, 2.0f},
      {"growth stops at DTMAX", 4.0f, 0.01f, 10.0f, 0.1f, 5.0f, 0.0f, 100.0f, 5.0f},
      {"clipped to end at TCHANGE", 1.0f, 0.01f, 10.0f, 0.1f, 10.0f, 10.0f, 11.5f, 1.5f},
      {"saturation change equal to DSMAX keeps DELT", 1.0f, 0.05f, 10.0f, 0.1f, 10.0f, 0.0f, 100.0f,
       1.0f},
      {"pressure change equal to DPMAX keeps DELT", 1.0f, 0.01f, 100.0f, 0.1f, 10.0f, 0.0f, 100.0f,
       1.0f},
      {"saturation change above DSMAX halves", 1.0f, 0.06f, 10.0f, 0.1f, 10.0f, 0.0f, 100.0f, 0.5f},
      {"pressure change above DPMAX halves", 1.0f, 0.01f, 101.0f, 0.1f, 10.0f, 0.0f, 100.0f, 0.5f},
      {"reduction stops at DTMIN", 1.0f, 0.06f, 10.0f, 0.8f, 10.0f, 0.0f, 100.0f, 0.8f},
      {"DTMIN above DTMAX ends with DTMAX", 1.0f, 0.01f, 10.0f, 3.0f, 2.0f, 0.0f, 100.0f, 2.0f},
  };
  for (const StepCase& c : cases) {
    auto s = make_domain(1, 1);
    s->DSMAX = 0.05f;
    s->DPMAX = 100.0f;
    s->DTINC = 2.0f;
    s->DTDEC = 0.5f;
    s->DELT = c.delt;
    s->DSCHG = c.dschg;
    s->DPCHG = c.dpchg;
    s->DTMIN = c.dtmin;
    s->DTMAX = c.dtmax;
    s->TIME = c.time;
    s->TCHANGE = c.tchange;
    choose_step_size(*s);
    EXPECT_FLOAT_EQ(s->DELT, c.expected) << c.what;
  }
}

TEST(MeasureStepChangesTest, KeepsLargestMagnitudeOverAllPhases) {
  auto s = make_domain(2, 2);
  books_test::set_blocks(s->POLD, *s, {1000, 1000, 1000, 1000});
  books_test::set_blocks(s->P, *s, {1020, 970, 1030, 1000});  // -30 first, +30 ties: kept -30
  books_test::set_start_of_step(*s, 0.5f, 0.3f, 0.2f);
  s->SO(1, 1, 1) = 0.4f;   // oil -0.1
  s->SG(2, 1, 2) = 0.32f;  // gas +0.12
  s->SW(2, 1, 1) = 0.25f;  // water -0.05
  measure_step_changes(*s);
  EXPECT_FLOAT_EQ(s->DPCHG, 30.0f);
  EXPECT_NEAR(s->DSCHG, 0.12f, 1e-6f);
  // Water is now 0.45 against 0.3 at the start of the step, which overtakes the gas change of 0.12
  // in block (2,1,2).
  s->SW(1, 1, 2) = 0.45f;  // water +0.15 now the largest
  measure_step_changes(*s);
  EXPECT_NEAR(s->DSCHG, 0.15f, 1e-6f);
}

// Here delt is the step just tried from time, and delt_after is DELT once the decision is made.
struct RepeatCase {
  const char* what;
  float dschg, dtmin, dtdec, delt, time, tchange;
  bool accept;
  float delt_after;
};

// DSMAX 0.05, DPMAX 100, DPCHG 10, DTMAX 1 throughout.
TEST(AcceptOrRepeatTest, AcceptsOrReducesTheStep) {
  // A change equal to DSMAX repeats the step here, while choose_step_size keeps DELT at equality.
  // Clipping comes after the DTMIN bound: 2 halves to 1, is raised to 1.5, and since 10 + 1.5
  // passes 11.2 the step ends at 1.2, below DTMIN.
  const RepeatCase cases[] = {
      {"changes below the maxima", 0.04f, 0.1f, 0.5f, 2.0f, 0.0f, 100.0f, true, 2.0f},
      {"change equal to DSMAX repeats", 0.05f, 0.1f, 0.5f, 2.0f, 0.0f, 100.0f, false, 1.0f},
      {"at DTMIN the step is taken", 0.2f, 2.0f, 0.5f, 2.0f, 0.0f, 100.0f, true, 2.0f},
      {"DTDEC of 1 never repeats", 0.2f, 0.1f, 1.0f, 2.0f, 0.0f, 100.0f, true, 2.0f},
      {"reduced step stops at DTMIN", 0.2f, 1.5f, 0.5f, 2.0f, 0.0f, 100.0f, false, 1.5f},
      {"reduced step clipped at TCHANGE", 0.2f, 1.5f, 0.5f, 2.0f, 10.0f, 11.2f, false, 1.2f},
      {"TCHANGE not ahead: no clipping", 0.2f, 0.1f, 0.5f, 2.0f, 0.0f, 0.0f, false, 1.0f},
  };
  for (const RepeatCase& c : cases) {
    auto s = make_domain(1, 1);
    s->DSMAX = 0.05f;
    s->DPMAX = 100.0f;
    // Well below DPMAX, so the saturation change alone decides each case.
    s->DPCHG = 10.0f;
    s->DTMAX = 1.0f;  // below DELT: a repeat does not apply it
    s->DSCHG = c.dschg;
    s->DTMIN = c.dtmin;
    s->DTDEC = c.dtdec;
    s->DELT = c.delt;
    s->TIME = c.time;
    s->TCHANGE = c.tchange;
    // End of the step as tried; a repeat has to pull it back to TIME plus the reduced DELT.
    s->TEND = c.time + c.delt;
    s->NREPEAT = 0;
    EXPECT_EQ(accept_or_repeat(*s), c.accept) << c.what;
    EXPECT_FLOAT_EQ(s->DELT, c.delt_after) << c.what;
    EXPECT_EQ(s->NREPEAT, c.accept ? 0 : 1) << c.what;
    EXPECT_FLOAT_EQ(s->TEND, c.time + c.delt_after) << c.what;
  }
}

TEST(StoppingRulesTest, FiresTheFirstRuleInOrder) {
  struct Case {
    const char* what;
    float wor, gor, pavg;
    // Number of the first rule that fires, or 0 to carry on.
    int rule;
  };
  // WORLIM 0 (any water with oil stops), GORLIM 1500 SCF/STB, pressure between 500 and 3000.
  const Case cases[] = {
      {"within every limit", 0.0f, 1.5f, 2000.0f, 0},
      {"any water with WORLIM 0", 0.01f, 1.0f, 2000.0f, 1},
      {"WOR checked before GOR", 0.01f, 2.0f, 100.0f, 1},
      {"GOR above 1500 SCF/STB", 0.0f, 1.501f, 2000.0f, 2},
      {"average pressure below the minimum", 0.0f, 1.0f, 499.0f, 3},
      {"average pressure above the maximum", 0.0f, 1.0f, 3001.0f, 4},
  };
  for (const Case& c : cases) {
    auto s = make_domain(1, 1);
    s->WORLIM = 0.0f;
    s->GORLIM = 1500.0f;
    s->PAVGMIN = 500.0f;
    s->PAVGMAX = 3000.0f;
    s->WOR = c.wor;
    // GOR is in MSCF/STB but GORLIM in SCF/STB, so 1.501 counts as 1501 against 1500. A value
    // equal to its limit does not fire: 1.5 passes, as does a WOR of 0 with WORLIM 0.
    s->GOR = c.gor;
    s->PAVG = c.pavg;
    EXPECT_EQ(check_stopping_rules(*s), c.rule) << c.what;
  }
}

TEST(StoppingRulesTest, MessagesOfTheFourRules) {
  const std::string pad(14, ' ');
  // The wide gap inside the fourth message is part of the expected text.
  const std::string expected[] = {
      pad + "MAXIMUM WOR HAS BEEN EXCEEDED --- SIMULATION IS BEING TERMINATED",
      pad + "MAXIMUM GOR HAS BEEN EXCEEDED --- SIMULATION IS BEING TERMINATED",
      pad +
          "MINIMUM AVERAGE RESERVOIR PRESSURE WAS NOT ACHIEVED --- SIMULATION IS BEING "
          "TERMINATED",
      pad +
          "MAXIMUM AVERAGE RESERVOIR PRESSURE                   HAS BEEN EXCEEDED --- "
          "SIMULATION IS BEING TERMINATED"};
  for (int rule = 1; rule <= 4; ++rule) {
    const std::string text =
        capture_report([&](recordio::OutputUnit& out) { write_stopping_message(rule, out); });
    // One empty record precedes the message and two follow it.
    EXPECT_EQ(text, "\r\n" + expected[rule - 1] + "\r\n\r\n\r\n") << rule;
  }
}

}  // namespace
}  // namespace quelm
