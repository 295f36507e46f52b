// Well source terms on small hand-checkable states: flat two-row tables make kro = SO,
// krw = SW, krg = SG and every viscosity and volume factor a constant.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "state/simulation_state.h"
#include "wells/wells.h"

namespace quelm {
namespace {

constexpr float kBO = 1.2f, kBW = 1.0f, kBG = 0.001f;
constexpr float kMUO = 1.0f, kMUW = 1.0f, kMUG = 0.02f;

template <class A>
void flat(A& col, float v) {
  col[0] = v;
  col[1] = v;
}

// A 3 x 1 x 2 grid at 2000 psia (bubble point 2500 psia), SO 0.5, SW 0.3, SG 0.2, dead oil.
std::unique_ptr<Domain> make_domain() {
  auto s = std::make_unique<Domain>();
  s->NX = 3;
  s->NY = 1;
  s->NZ = 2;
  auto& rf = s->rockfluid;
  rf.n = 2;
  rf.SAT = {0.0f, 1.0f};
  rf.KRO = {0.0f, 1.0f};
  rf.KRW = {0.0f, 1.0f};
  rf.KRG = {0.0f, 1.0f};
  s->oil.n = s->water.n = s->gas.n = 2;
  s->oil.P = s->water.P = s->gas.P = {0.0f, 5000.0f};
  flat(s->oil.MUO, kMUO);
  flat(s->oil.BO, kBO);
  flat(s->water.MUW, kMUW);
  flat(s->water.BW, kBW);
  flat(s->gas.MUG, kMUG);
  flat(s->gas.BG, kBG);
  s->RHOO = 50.0f;
  s->RHOW = 62.4f;
  s->RHOG = 0.06f;
  for (int k = 1; k <= 2; ++k)
    for (int i = 1; i <= 3; ++i) {
      s->P(i, 1, k) = s->POLD(i, 1, k) = 2000.0f;
      s->PBUB(i, 1, k) = 2500.0f;
      s->SO(i, 1, k) = 0.5f;
      s->SW(i, 1, k) = 0.3f;
      s->SG(i, 1, k) = 0.2f;
      s->ELEV(i, 1, k) = 4000.0f + 10.0f * (k - 1);
      s->BOB(i, 1, k) = kBO;
      s->BWB(i, 1, k) = kBW;
      s->BGB(i, 1, k) = kBG;
    }
  return s;
}

// Well 1 at column i, completed in layers ktop..ktop+nlay-1 with the given PIDs and BHFP.
void add_well(Domain& s, int code, int i, int ktop, int nlay, std::initializer_list<float> pids,
              float bhfp = 0.0f) {
  const int w = ++s.NVW;
  s.IW(w) = i;
  s.JW(w) = 1;
  s.KTOP(w) = ktop;
  s.NLAY(w) = nlay;
  s.WTYPE(w) = code;
  int k = ktop;
  for (float pid : pids) {
    s.PID(w, k) = pid;
    s.BHFP(w, k) = bhfp;
    s.BLKWELL(i, 1, k) = w;
    ++k;
  }
}

// What the pressure solve would see of a completion: its drawdown against the well pressure.
double drawdown(const Domain& s, int w, int k) {
  return double(s.P(s.IW(w), 1, k)) - double(s.BHFPC(w, k));
}

TEST(RateSpecifiedWell, SingleLayerOilProducerDeliversItsOilRate) {
  auto s = make_domain();
  add_well(*s, 1, 2, 1, 1, {2.0f});
  s->QOSP(1) = 100.0f;
  compute_well_terms(*s);
  // LAMO/BO x PIE x (P - BHFPC) = 100 STB/D; QOB = 561.5 ft3/D, reported as 100 STB/D.
  EXPECT_NEAR(s->LAMO(1, 1), 0.5f, 1e-7);
  EXPECT_NEAR(s->LAMO(1, 1) / kBO * 2.0 * drawdown(*s, 1, 1), 100.0, 1e-3);
  EXPECT_NEAR(s->QOB(2, 1, 1), 561.5f, 1e-3);
  EXPECT_NEAR(s->QOB(2, 1, 1) * s->CBBL, 100.0f, 1e-3);
  EXPECT_NEAR(s->QWB(2, 1, 1), 0.3 / kBW * 2.0 * 5.615 * drawdown(*s, 1, 1), 1e-2);
  EXPECT_NEAR(s->QGB(2, 1, 1), 0.2 / kMUG / kBG * 2.0 * 5.615 * drawdown(*s, 1, 1), 5.0);
  EXPECT_EQ(s->QOB(1, 1, 1), 0.0f);  // no rate outside the completion block
}

TEST(RateSpecifiedWell, TwoLayerProducerSharesTheRateByDrawdownAndGravityHead) {
  auto s = make_domain();
  add_well(*s, 1, 1, 1, 2, {1.0f, 3.0f});
  s->QOSP(1) = 100.0f;
  s->P(1, 1, 2) = s->POLD(1, 1, 2) = 2010.0f;
  compute_well_terms(*s);
  const float ghead = 10.0f * 50.0f / 144.0f;
  EXPECT_FLOAT_EQ(s->GHEAD(1, 1), 0.0f);
  EXPECT_NEAR(s->GHEAD(1, 2), ghead, 1e-5);
  EXPECT_NEAR(s->BHFPC(1, 2), s->BHFPC(1, 1) + ghead, 1e-3);
  EXPECT_NEAR(s->QOB(1, 1, 1) + s->QOB(1, 1, 2), 561.5, 1e-2);
  // The lower layer has three times the index and a larger drawdown: the larger share.
  const double ratio = s->QOB(1, 1, 2) / s->QOB(1, 1, 1);
  EXPECT_NEAR(ratio, 3.0 * drawdown(*s, 1, 2) / drawdown(*s, 1, 1), 1e-4);
  EXPECT_GT(ratio, 3.0);
}

TEST(RateSpecifiedWell, TotalRateControlUsesAllThreePhases) {
  auto s = make_domain();
  add_well(*s, 1, 1, 1, 2, {1.0f, 2.0f});
  s->QOSP(1) = 100.0f;  // ignored under QTSP control
  s->QTSP(1) = 150.0f;
  s->SG(1, 1, 1) = s->SG(1, 1, 2) = 0.001f;
  compute_well_terms(*s);
  const double tmob = 0.001 / kMUG / kBG + 0.3 / kBW + 0.5 / kBO;
  EXPECT_NEAR(s->TMOB(1, 1), tmob, 1e-4);
  // Each completion delivers TMOB x DQ; with RSO = RSW = 0 that is QOB + QWB + QGB.
  double total = 0;
  for (int k = 1; k <= 2; ++k) total += s->QOB(1, 1, k) + s->QWB(1, 1, k) + s->QGB(1, 1, k);
  EXPECT_NEAR(total, 150.0 * 5.615, 0.5);  // single-precision sums of a large gas mobility
}

TEST(RateSpecifiedWell, InjectorsReachTheirRatesAboveTheBlockPressure) {
  struct Case {
    int code;
    float qwsp, qgsp;
  };
  for (const Case c : {Case{2, -300.0f, 0.0f}, Case{3, 0.0f, -1.6f}}) {
    SCOPED_TRACE(c.code);
    auto s = make_domain();
    add_well(*s, c.code, 3, 1, 2, {2.0f, 1.0f});
    s->QWSP(1) = c.qwsp;
    s->QGSP(1) = c.qgsp;
    s->SG(3, 1, 1) = s->SG(3, 1, 2) = 0.0f;
    s->P(3, 1, 2) = s->POLD(3, 1, 2) = 2005.0f;
    compute_well_terms(*s);
    EXPECT_GT(s->BHFPC(1, 1), 2000.0f);
    const float ghead = 10.0f * (c.code == 2 ? 62.4f : 0.06f) / 144.0f;
    EXPECT_NEAR(s->BHFPC(1, 2), s->BHFPC(1, 1) + ghead, 1e-3);
    if (c.code == 2) {
      EXPECT_NEAR(s->QWB(3, 1, 1) + s->QWB(3, 1, 2), -300.0 * 5.615, 1e-2);
      EXPECT_EQ(s->QGB(3, 1, 1), 0.0f);
    } else {
      EXPECT_NEAR((s->QGB(3, 1, 1) + s->QGB(3, 1, 2)) * kBG, -1600.0, 1e-2);
      EXPECT_EQ(s->QWB(3, 1, 1), 0.0f);
    }
    EXPECT_EQ(s->QOB(3, 1, 1), 0.0f);
  }
}

TEST(RateSpecifiedWell, CompletionAtOrBelowTheIndexThresholdIsLeftOutOfTheSumsButFlows) {
  // PID / KFAC = 0.0001 exactly: out of the sums; 0.00011: in.
  for (const float pid2 : {0.0002f, 0.00022f}) {
    SCOPED_TRACE(pid2);
    auto s = make_domain();
    add_well(*s, 1, 1, 1, 2, {2.0f, pid2});
    s->KFAC(1, 1, 2) = 2.0f;
    s->QOSP(1) = 100.0f;
    s->TMOB(1, 2) = 7.0f;  // values of an earlier step
    s->GHEAD(1, 2) = 0.25f;
    compute_well_terms(*s);
    const bool included = pid2 > 0.0002f;
    const double q2 = s->QOB(1, 1, 2);
    EXPECT_NE(q2, 0.0);
    EXPECT_NEAR(q2, 0.5 / kBO * drawdown(*s, 1, 2) * pid2 * 5.615 / 2.0, 1e-6);
    EXPECT_NEAR(s->QOB(1, 1, 1) + (included ? q2 : 0.0), 561.5, 1e-2);
    EXPECT_EQ(s->TMOB(1, 2) == 7.0f, !included);
    EXPECT_EQ(s->GHEAD(1, 2) == 0.25f, !included);
  }
}

TEST(RateSpecifiedWell, ZeroIndexCompletionGetsNoRateWhileTheOtherCarriesTheWell) {
  auto s = make_domain();
  add_well(*s, 1, 1, 1, 2, {0.0f, 2.0f});
  s->QOSP(1) = 100.0f;
  compute_well_terms(*s);
  EXPECT_EQ(s->QOB(1, 1, 1), 0.0f);
  EXPECT_NEAR(s->QOB(1, 1, 2), 561.5f, 1e-2);
}

TEST(RateSpecifiedWell, NoAllocatableCompletionDeliversNothing) {
  struct Case {
    const char* what;
    float pid;
    float so, sw, sg;
  };
  for (const Case c : {Case{"all plugged", 0.0f, 0.5f, 0.3f, 0.2f},
                       Case{"no mobile phase", 2.0f, 0.0f, 0.0f, 0.0f}}) {
    SCOPED_TRACE(c.what);
    for (int code : {1, 2, 3}) {
      auto s = make_domain();
      add_well(*s, code, 1, 1, 2, {c.pid, c.pid});
      s->QOSP(1) = 100.0f;
      s->QTSP(1) = code == 1 ? 0.0f : 1.0f;
      s->QWSP(1) = -100.0f;
      s->QGSP(1) = -1.0f;
      for (int k = 1; k <= 2; ++k) {
        s->SO(1, 1, k) = c.so;
        s->SW(1, 1, k) = c.sw;
        s->SG(1, 1, k) = c.sg;
        s->QGMIC(1, 1, k) = s->QGB(1, 1, k) = -40.0f;
      }
      compute_well_terms(*s);
      for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(s->QOB(1, 1, k), 0.0f);
        EXPECT_EQ(s->QWB(1, 1, k), 0.0f);
        EXPECT_EQ(s->QGB(1, 1, k), -40.0f);
        EXPECT_EQ(s->BHFPC(1, k), 0.0f);
      }
    }
  }
}

// A rate injector is noted as stopped by clogging only when KFAC took every completion's
// productivity below the threshold; once noted, its block is not noted again.
TEST(RateSpecifiedWell, InjectorStoppedByCloggingIsNotedOnceForTheDriver) {
  struct Case {
    const char* what;
    int code;
    float pid, kfac, sw, qwsp;
    int step;  // the step noted, 0 for none
  };
  for (const Case c : {Case{"water injector clogged", 2, 0.0003f, 4.0f, 0.3f, -100.0f, 7},
                       Case{"gas injector clogged", 3, 0.0003f, 4.0f, 0.3f, -100.0f, 7},
                       Case{"partly clogged: still injects", 2, 0.0003f, 2.5f, 0.3f, -100.0f, 0},
                       Case{"no productivity to begin with", 2, 0.0001f, 4.0f, 0.3f, -100.0f, 0},
                       Case{"not clogged: no mobile phase", 2, 2.0f, 1.0f, 0.0f, -100.0f, 0},
                       Case{"a producer is not an injector", 1, 0.0003f, 4.0f, 0.3f, -100.0f, 0},
                       Case{"shut in: a rate of 0", 2, 0.0003f, 4.0f, 0.3f, 0.0f, 0}}) {
    SCOPED_TRACE(c.what);
    auto s = make_domain();
    add_well(*s, c.code, 1, 1, 2, {c.pid, c.pid});
    s->QOSP(1) = 100.0f;
    s->QWSP(1) = c.qwsp;
    s->QGSP(1) = -1.0f;
    for (int k = 1; k <= 2; ++k) {
      s->KFAC(1, 1, k) = c.kfac;
      s->SW(1, 1, k) = c.sw;
      if (c.sw == 0) s->SO(1, 1, k) = s->SG(1, 1, k) = 0;
    }
    s->KFAC(1, 1, 2) = 2.0f * c.kfac;
    s->N = 7;
    s->TIME = 2.5f;
    compute_well_terms(*s);
    const CloggedInjector& noted = s->clogged_injectors[0];
    EXPECT_EQ(noted.step, c.step);
    if (c.step == 0) continue;
    EXPECT_EQ(noted.day, 2.5f);
    EXPECT_EQ(noted.kfac, c.kfac);  // the smallest of its completions
    s->N = 8;
    compute_well_terms(*s);
    EXPECT_EQ(noted.step, 7);
  }
}

TEST(RateSpecifiedWell, RepeatedAttemptAveragesWithTheLastAcceptedRatesOnlyWithoutNewWells) {
  struct Case {
    int nrepeat, newwells;
    bool smoothed;
  };
  for (const Case c : {Case{0, 0, false}, Case{1, 0, true}, Case{1, 1, false}}) {
    SCOPED_TRACE(testing::Message() << c.nrepeat << " " << c.newwells);
    auto s = make_domain();
    add_well(*s, 1, 2, 1, 1, {2.0f});
    s->QOSP(1) = 100.0f;
    s->NREPEAT = c.nrepeat;
    s->NEWWELLS = c.newwells;
    s->QOBP(2, 1, 1) = 100.0f;
    s->QWBP(2, 1, 1) = 50.0f;
    s->QGBP(2, 1, 1) = 1000.0f;
    auto plain = make_domain();
    add_well(*plain, 1, 2, 1, 1, {2.0f});
    plain->QOSP(1) = 100.0f;
    compute_well_terms(*s);
    compute_well_terms(*plain);
    const float qo = plain->QOB(2, 1, 1), qw = plain->QWB(2, 1, 1), qg = plain->QGB(2, 1, 1);
    EXPECT_FLOAT_EQ(s->QOB(2, 1, 1), c.smoothed ? (qo + 100.0f) / 2 : qo);
    EXPECT_FLOAT_EQ(s->QWB(2, 1, 1), c.smoothed ? (qw + 50.0f) / 2 : qw);
    EXPECT_FLOAT_EQ(s->QGB(2, 1, 1), c.smoothed ? (qg + 1000.0f) / 2 : qg);
  }
}

TEST(ExplicitWell, NoFlowAgainstThePressureDifference) {
  struct Case {
    int code;
    float bhfp;
  };
  // Producers at or above the block pressure, injectors at or below it.
  for (const Case c : {Case{-1, 2000.0f}, Case{-1, 2100.0f}, Case{-2, 2000.0f}, Case{-2, 1900.0f},
                       Case{-3, 2000.0f}, Case{-3, 1500.0f}}) {
    SCOPED_TRACE(testing::Message() << c.code << " " << c.bhfp);
    auto s = make_domain();
    add_well(*s, c.code, 2, 1, 1, {2.0f}, c.bhfp);
    compute_well_terms(*s);
    EXPECT_EQ(s->QOB(2, 1, 1), 0.0f);
    EXPECT_EQ(s->QWB(2, 1, 1), 0.0f);
    EXPECT_EQ(s->QGB(2, 1, 1), 0.0f);
    EXPECT_EQ(s->BHFPC(1, 1), -1.0f);
  }
}

TEST(ExplicitWell, ProducerRatesFollowTheOilRateByMobility) {
  auto s = make_domain();
  add_well(*s, -1, 2, 1, 1, {2.0f}, 1800.0f);
  s->KFAC(2, 1, 1) = 2.0f;
  compute_well_terms(*s);
  const double qob = 0.5 * 2.0 * 5.615 / 2.0 * 200.0 / kBO;
  EXPECT_NEAR(s->QOB(2, 1, 1), qob, 1e-3);
  EXPECT_NEAR(s->QWB(2, 1, 1), qob * 0.3 * kBO / (0.5 * kBW), 1e-3);
  EXPECT_NEAR(s->QGB(2, 1, 1), (10.0 * kBO / (0.5 * kBG)) * qob, 20.0);
}

TEST(ExplicitWell, ProducerWithoutMobileOilStillProducesWaterAndGas) {
  auto s = make_domain();
  add_well(*s, -1, 2, 1, 1, {2.0f}, 1800.0f);
  s->SO(2, 1, 1) = 0.0f;  // residual oil: kro = 0
  flat(s->water.RSW, 0.5f);
  compute_well_terms(*s);
  const double qwb = 0.3 * 2.0 * 5.615 * 200.0 / kBW;
  EXPECT_EQ(s->QOB(2, 1, 1), 0.0f);
  EXPECT_NEAR(s->QWB(2, 1, 1), qwb, 1e-3);
  const double qgb = 10.0 * 2.0 * 5.615 * 200.0 / kBG + qwb * 0.5;
  EXPECT_NEAR(s->QGB(2, 1, 1), qgb, 1e-6 * qgb);
  // Against the pressure difference nothing flows, and nothing is NaN.
  s->BHFP(1, 1) = 2000.0f;
  compute_well_terms(*s);
  EXPECT_EQ(s->QWB(2, 1, 1), 0.0f);
  EXPECT_EQ(s->QGB(2, 1, 1), 0.0f);
}

TEST(ExplicitWell, WaterInjectorUsesTotalMobility) {
  auto s = make_domain();
  add_well(*s, -2, 1, 2, 1, {2.0f}, 2500.0f);
  compute_well_terms(*s);
  EXPECT_NEAR(s->QWB(1, 1, 2), (0.5 + 0.3 + 10.0) * 2.0 * -500.0 * 5.615 / kBW, 0.1);
  EXPECT_EQ(s->QGB(1, 1, 2), 0.0f);
}

TEST(ImplicitWell, TermsEnterTheDiagonalAndRightHandSide) {
  auto s = make_domain();
  add_well(*s, -11, 2, 1, 1, {2.0f}, 1500.0f);
  add_well(*s, -12, 3, 2, 1, {2.0f}, 3000.0f);
  add_well(*s, -1, 1, 1, 1, {2.0f}, 1500.0f);  // explicit: not in the equation
  for (int i = 1; i <= 3; ++i) {
    s->E(i, 1, 1) = s->E(i, 1, 2) = -10.0f;
    s->B(i, 1, 1) = s->B(i, 1, 2) = -100.0f;
  }
  s->KFAC(2, 1, 1) = s->KFAC(3, 1, 2) = 2.0f;  // PIS = 5.615
  compute_well_terms(*s);
  add_implicit_well_terms(*s);
  // T = LAMG PIS + LAMW PIS + LAMO PIS with no dissolved gas.
  const double t = (10.0 + 0.3 + 0.5) * 5.615;
  EXPECT_NEAR(s->E(2, 1, 1), -10.0 - t, 1e-4);
  EXPECT_NEAR(s->B(2, 1, 1), -100.0 - t * 1500.0, 0.05);
  EXPECT_NEAR(s->E(3, 1, 2), -10.0 - t, 1e-4);
  EXPECT_NEAR(s->B(3, 1, 2), -100.0 - t * 3000.0, 0.05);
  EXPECT_EQ(s->E(1, 1, 1), -10.0f);
  EXPECT_EQ(s->B(1, 1, 1), -100.0f);
  EXPECT_EQ(s->E(2, 1, 2), -10.0f);

  // Dissolved gas: the oil and water take it with them through the well, so each phase's term
  // is still its whole volume at the block, (B - RS BG) for the liquid and RS BG for its gas;
  // the liquid's part alone would leave room for free gas the well has already produced.
  auto d = make_domain();
  add_well(*d, -11, 2, 1, 1, {2.0f}, 1500.0f);
  flat(d->oil.RSO, 100.0f);
  flat(d->water.RSW, 50.0f);
  d->KFAC(2, 1, 1) = 2.0f;
  compute_well_terms(*d);
  add_implicit_well_terms(*d);
  EXPECT_NEAR(d->E(2, 1, 1), -t, 1e-4);
  const double liquid_only = 10.0 * 5.615 + (kBW - 50.0 * kBG) * 0.3 * 5.615 / kBW +
                             (kBO - 100.0 * kBG) * 0.5 * 5.615 / kBO;
  EXPECT_GT(std::fabs(d->E(2, 1, 1) + liquid_only), 0.01) << "the test's gas is not negligible";
}

TEST(ImplicitWell, ProducerBelowItsBottomHolePressureTakesInWaterAndGasButNoOil) {
  auto s = make_domain();
  add_well(*s, -11, 2, 1, 1, {2.0f}, 2100.0f);
  flat(s->oil.RSO, 100.0f);
  s->oil.RSO[1] = 200.0f;  // RSO rises with pressure: averaged over the step
  compute_well_terms(*s);
  s->P(2, 1, 1) = 1900.0f;  // solved pressure
  compute_implicit_well_rates(*s);
  const double dq = -200.0 * 2.0 * 5.615;
  EXPECT_EQ(s->QOB(2, 1, 1), 0.0f);
  EXPECT_NEAR(s->QWB(2, 1, 1), 0.3 / kBW * dq, 1e-3);
  EXPECT_NEAR(s->QGB(2, 1, 1), 10.0 / kBG * dq, 1.0);
  EXPECT_LT(s->QGB(2, 1, 1), 0.0f);

  // Above it: oil flows and its dissolved gas is taken at the mean ratio of the step.
  s->P(2, 1, 1) = 2300.0f;
  compute_implicit_well_rates(*s);
  const double dq2 = 200.0 * 2.0 * 5.615;
  const double rsoav = (100.0 + 100.0 * 2300.0 / 5000.0 + 100.0 + 100.0 * 2000.0 / 5000.0) / 2;
  EXPECT_NEAR(s->QOB(2, 1, 1), 0.5 / kBO * dq2, 1e-3);
  EXPECT_NEAR(s->QGB(2, 1, 1), 10.0 / kBG * dq2 + s->QOB(2, 1, 1) * rsoav, 1.0);
}

TEST(ImplicitWell, InjectorsUseTotalMobilityOverTheBlockVolumeFactor) {
  auto s = make_domain();
  add_well(*s, -12, 1, 1, 1, {2.0f}, 2200.0f);
  add_well(*s, -13, 3, 1, 1, {2.0f}, 2200.0f);
  compute_well_terms(*s);
  compute_implicit_well_rates(*s);
  const double dq = -200.0 * 2.0 * 5.615;
  EXPECT_NEAR(s->QWB(1, 1, 1), 10.8 / kBW * dq, 0.1);
  EXPECT_EQ(s->QOB(1, 1, 1), 0.0f);
  EXPECT_NEAR(s->QGB(3, 1, 1), 10.8 / kBG * dq, 50.0);
  EXPECT_EQ(s->QWB(3, 1, 1), 0.0f);
}

// The microbial gas of a completion block is counted exactly once, whatever the well code and
// however many layers the well has: each routine's gas rate with QGMIC is its gas rate without
// it plus QGMIC, and a code without its own gas rate leaves QGMIC in place.
TEST(MicrobialGas, CountedOnceInEveryCompletionBlock) {
  for (int code : {1, 2, 3, -1, -2, -3, -11, -12, -13}) {
    SCOPED_TRACE(code);
    auto run = [code](float qgmic) {
      auto s = make_domain();
      add_well(*s, code, 2, 1, 2, {2.0f, 1.0f}, code == -1 || code == -11 ? 1800.0f : 2300.0f);
      s->QOSP(1) = 100.0f;
      s->QWSP(1) = -100.0f;
      s->QGSP(1) = -1.0f;
      s->QGMIC.fill(qgmic);
      s->QGB = s->QGMIC;  // as at the start of every attempt
      compute_well_terms(*s);
      add_implicit_well_terms(*s);
      s->P(2, 1, 1) = s->P(2, 1, 2) = 1950.0f;
      compute_implicit_well_rates(*s);
      return s;
    };
    auto with = run(-30.0f), without = run(0.0f);
    for (int k = 1; k <= 2; ++k) {
      const float own = without->QGB(2, 1, k);
      EXPECT_NEAR(with->QGB(2, 1, k), own - 30.0f, 1e-6 * std::abs(own) + 1e-3) << k;
      EXPECT_EQ(with->QOB(2, 1, k), without->QOB(2, 1, k));
      EXPECT_EQ(with->QWB(2, 1, k), without->QWB(2, 1, k));
    }
    EXPECT_EQ(with->QGB(1, 1, 1), -30.0f);  // a block without a well keeps its generation
  }
}

// A code outside the table is read and kept but gets no rates, except that every code below -10
// is an implicit producer (-14 does all that -11 does). The first pass still runs for a code of
// 0 and above: a positive one takes its BHFPC from the gravity head, with the density of the well
// before it.
TEST(UnknownCode, NoRatesButBelowMinusTenAnImplicitProducer) {
  auto run = [](int code) {
    auto s = make_domain();
    add_well(*s, 2, 1, 1, 1, {2.0f});  // a water injector first: RHOW is the density in use
    s->QWSP(1) = -100.0f;
    add_well(*s, code, 2, 1, 2, {2.0f, 1.0f}, 1800.0f);
    s->QOSP(2) = 100.0f;
    s->QWSP(2) = -100.0f;
    s->QGSP(2) = -1.0f;
    s->QTSP(2) = 100.0f;
    for (int k = 1; k <= 2; ++k) {
      s->E(2, 1, k) = -10.0f;
      s->B(2, 1, k) = -100.0f;
    }
    compute_well_terms(*s);
    add_implicit_well_terms(*s);
    s->P(2, 1, 1) = s->P(2, 1, 2) = 1950.0f;
    compute_implicit_well_rates(*s);
    return s;
  };
  const struct {
    int code;
    float bhfpc1, bhfpc2;
  } cases[] = {{0, 0.0f, 0.0f},
               {4, 0.0f, 10.0f * 62.4f / 144.0f},
               {-4, -1.0f, -1.0f},
               {-10, -1.0f, -1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    auto s = run(c.code);
    for (int k = 1; k <= 2; ++k) {
      EXPECT_EQ(s->QOB(2, 1, k), 0.0f);
      EXPECT_EQ(s->QWB(2, 1, k), 0.0f);
      EXPECT_EQ(s->QGB(2, 1, k), 0.0f);
      EXPECT_EQ(s->E(2, 1, k), -10.0f);
      EXPECT_EQ(s->B(2, 1, k), -100.0f);
    }
    EXPECT_FLOAT_EQ(s->BHFPC(2, 1), c.bhfpc1);
    EXPECT_FLOAT_EQ(s->BHFPC(2, 2), c.bhfpc2);
  }
  auto unknown = run(-14), producer = run(-11);
  for (int k = 1; k <= 2; ++k) {
    EXPECT_NE(producer->QOB(2, 1, k), 0.0f);
    EXPECT_EQ(unknown->QOB(2, 1, k), producer->QOB(2, 1, k));
    EXPECT_EQ(unknown->QWB(2, 1, k), producer->QWB(2, 1, k));
    EXPECT_EQ(unknown->QGB(2, 1, k), producer->QGB(2, 1, k));
    EXPECT_EQ(unknown->E(2, 1, k), producer->E(2, 1, k));
    EXPECT_EQ(unknown->B(2, 1, k), producer->B(2, 1, k));
  }
}

}  // namespace
}  // namespace quelm
