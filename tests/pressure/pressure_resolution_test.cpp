// The resolution by single-precision reals of the potential differences that carry the flow,
// and the warning it gives.
#include "pressure/pressure_resolution.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quelm {
namespace {

constexpr float kRate = 10.0f;  // ft3/day of water the injector puts into block 1

// A line of nx blocks (nz layers of 10 ft) whose pressure falls by `dp` psi per block from
// `p1`, every face open with coefficients of 1 ft3/day/psi carried by the water, and a rate
// water injector in block 1 of the top layer. No heads: densities and capillary pressures 0.
std::unique_ptr<Domain> line(int nx, int nz, double p1, double dp) {
  auto s = std::make_unique<Domain>();
  size_state(*s, nx, 1, nz);
  s->NX = nx;
  s->NY = 1;
  s->NZ = nz;
  s->TOL = 0.001f;
  for (int k = 1; k <= nz; ++k)
    for (int i = 1; i <= nx; ++i) {
      s->P(i, 1, k) = static_cast<float>(p1 - dp * (i - 1));
      s->ELEV(i, 1, k) = 5000.0f + 10.0f * float(k - 1);
      s->BOB(i, 1, k) = s->BWB(i, 1, k) = 1.0f;
      s->BGB(i, 1, k) = 0.01f;
      if (i > 1) s->TX(i, 1, k) = s->AW(i, 1, k) = s->AE(i - 1, 1, k) = s->TLWW(i, 1, k) = 1.0f;
      if (k > 1) s->TZ(i, 1, k) = s->AT(i, 1, k) = s->AB(i, 1, k - 1) = s->TLWT(i, 1, k) = 1.0f;
    }
  s->NVW = 1;
  s->IW(1) = s->JW(1) = s->KTOP(1) = s->NLAY(1) = 1;
  s->WTYPE(1) = 2;
  s->QWSP(1) = -kRate / 5.615f;
  s->QWB(1, 1, 1) = -kRate;
  return s;
}

TEST(PressureResolution, ALaboratoryCoreIsWithinTensOfStepsAndWarns) {
  // Faces of 0.0031 psi at 1500 psia, where floats are 2^-13 psi apart: 25.4 steps, which the
  // float pressures make 25 or 26 whole steps.
  const auto s = line(50, 1, 1500.1, 0.0031);
  const PressureResolution r = measure_pressure_resolution(*s);
  EXPECT_TRUE(r.driven);
  EXPECT_EQ(r.faces, 49);
  EXPECT_NEAR(r.flow, 49 * 0.0031, 49 * 1e-4);
  EXPECT_NEAR(r.dp, 0.0031, 1e-4);
  EXPECT_NEAR(r.steps, 0.0031 * 8192, 1.0);
  EXPECT_NEAR(r.double_steps, 0.0031 * 8192 * (1 << 29), 2.0 * (1 << 29));
  EXPECT_NEAR(r.pressure, 1500, 0.1);
  // The injector's 10 ft3/day through the one face of its block.
  EXPECT_NEAR(r.drive_dp, kRate, 1e-5);
  EXPECT_EQ(pressure_resolution_warning(r, 1),
            "quelm: warning: step 1: pressure differences between neighbouring blocks (median "
            "0.0031 psi) are within 25 single-precision steps at 1500 psia: the flow is "
            "dominated by round-off; run with --precision double");
}

// What drives the flow: only injection or a held rate is judged.
TEST(PressureResolution, OnlyAFlowThatAWellDrivesIsJudged) {
  struct Case {
    const char* what;
    int wtype;
    float qob, qwb, qgb, qgmic;  // the well block's sources, production positive
    bool driven;
  };
  const Case cases[] = {
      {"a rate water injector that injects", 2, 0, -kRate, 0, 0, true},
      {"a pressure water injector that injects", -12, 0, -kRate, 0, 0, true},
      {"a rate producer that produces", 1, kRate, 0, 0, 0, true},
      {"a rate injector that has stopped", 2, 0, 0, 0, 0, false},
      {"a producer at its bottom-hole pressure: a shut-in", -11, kRate, 0, 0, 0, false},
      {"the same producer taking in round-off", -11, 0, -1e-4f, 0, 0, false},
      {"an explicit producer at its pressure", -1, kRate, kRate, 5, 0, false},
      {"microbial gas alone", 2, 0, 0, -5, -5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = line(50, 1, 1500.1, 0.0031);
    s->WTYPE(1) = c.wtype;
    s->QOB(1, 1, 1) = c.qob;
    s->QWB(1, 1, 1) = c.qwb;
    s->QGB(1, 1, 1) = c.qgb;
    s->QGMIC(1, 1, 1) = c.qgmic;
    const PressureResolution r = measure_pressure_resolution(*s);
    EXPECT_EQ(r.driven, c.driven);
    EXPECT_EQ(r.faces, c.driven ? 49 : 0);
    EXPECT_EQ(pressure_resolution_warning(r, 7).empty(), !c.driven);
  }
  auto s = line(50, 1, 1500.1, 0.0031);
  s->NVW = 0;  // no wells
  EXPECT_FALSE(measure_pressure_resolution(*s).driven);
}

TEST(PressureResolution, TheBoundAndTheTolerance) {
  struct Case {
    const char* what;
    int nz;
    double dp;                  // psi per block
    float tol;                  // psi
    const char* warning_start;  // "" for none
  };
  const Case cases[] = {
      {"field-size differences", 1, 1.0, 0.01f, ""},
      {"just above the bound", 1, 1000.5 / 8192, 0.0f, ""},
      {"just below the bound", 1, 999.5 / 8192, 0.0f, "quelm: warning: step 7: pressure"},
      {"one line ignores TOL", 1, 1.0, 5.0f, ""},
      {"two layers: TOL above the differences", 2, 1.0, 5.0f,
       "quelm: warning: step 7: the pressure-solve tolerance TOL (5 psi) is larger than the "
       "median pressure difference between neighbouring blocks (1 psi): the solve may stop "
       "before the flow is resolved; set TOL below 0.1 psi"},
      {"two layers: TOL below the differences", 2, 1.0, 0.5f, ""},
      {"a cross-section solved as one slice ignores TOL", 3, 1.0, 5.0f, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = line(50, c.nz, 1500.1, c.dp);
    s->TOL = c.tol;
    const std::string w = pressure_resolution_warning(measure_pressure_resolution(*s), 7);
    if (*c.warning_start == '\0')
      EXPECT_EQ(w, "");
    else
      EXPECT_EQ(w.rfind(c.warning_start, 0), 0u) << w;
  }
}

// The faces are weighed by the flow they carry: not counted by number.
TEST(PressureResolution, TheFacesAreWeighedByTheFlowTheyCarry) {
  // The pressure pulse of a first step has reached 5 faces of 49: the others carry nothing.
  auto s = line(50, 1, 1500.1, 0.0);
  for (int i = 1; i <= 6; ++i) s->P(i, 1, 1) = 1500.1f + float(6 - i) * 0.5f;
  PressureResolution r = measure_pressure_resolution(*s);
  EXPECT_EQ(r.faces, 5);
  EXPECT_NEAR(r.dp, 0.5, 1e-3);
  EXPECT_EQ(pressure_resolution_warning(r, 1), "");

  // Most faces unresolved (0.0031 psi), and the 11 resolved ones (1 psi) carry less than half
  // the flow: 11 x 1 x 0.005 against 38 x 0.0031 ft3/day.
  s = line(50, 1, 1500.1, 0.0031);
  for (int i = 2; i <= 12; ++i) s->AW(i, 1, 1) = s->TLWW(i, 1, 1) = 0.005f;
  for (int i = 1; i <= 11; ++i) s->P(i, 1, 1) = s->P(12, 1, 1) + float(12 - i);
  r = measure_pressure_resolution(*s);
  EXPECT_NEAR(r.dp, 0.0031, 1e-4);
  EXPECT_NE(pressure_resolution_warning(r, 1), "");
  // Give them ten times the coefficient and they carry most of it.
  for (int i = 2; i <= 12; ++i) s->AW(i, 1, 1) = s->TLWW(i, 1, 1) = 0.05f;
  r = measure_pressure_resolution(*s);
  EXPECT_NEAR(r.dp, 1.0, 1e-3);
  EXPECT_EQ(pressure_resolution_warning(r, 1), "");
}

TEST(PressureResolution, ADifferenceThatBalancesTheWaterHeadCarriesNothing) {
  // Two layers 10 ft apart, the lower one at the water's hydrostatic pressure below the upper
  // (several psi, tens of thousands of steps), and differences of 0.0031 psi along the layers.
  auto s = line(50, 2, 1500.1, 0.0031);
  const double head = 2 * 62.4 * 10.0 * double(s->GRAV);
  for (int i = 1; i <= 50; ++i) {
    s->P(i, 1, 2) = static_cast<float>(double(s->P(i, 1, 1)) + head);
    for (int k = 1; k <= 2; ++k) s->pressure_arrays.props[s->shape.index(i, 1, k)].RHOWB = 62.4;
  }
  const PressureResolution r = measure_pressure_resolution(*s);
  EXPECT_NEAR(r.dp, 0.0031, 1e-4);
  EXPECT_NE(pressure_resolution_warning(r, 1).find("run with --precision double"),
            std::string::npos);
}

// The advice follows what a double would resolve.
TEST(PressureResolution, TheAdviceFollowsWhatADoubleWouldResolve) {
  struct Case {
    const char* what;
    double dp;   // psi per block
    float rate;  // ft3/day the injector is held at
    const char* remedy;
  };
  const Case cases[] = {
      {"differences of a laboratory core", 0.0031, kRate, "run with --precision double"},
      {"no difference at all, a rate a double resolves", 0.0, kRate, "run with --precision double"},
      {"no difference at all, a rate too small for a double", 0.0, 1e-13f,
       "the deck's pressure differences are too small for any real"},
      {"round-off differences, a rate too small for a double", 0.0031, 1e-13f,
       "the deck's pressure differences are too small for any real"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = line(50, 1, 1500.1, c.dp);
    s->QWSP(1) = -c.rate / 5.615f;
    const std::string w = pressure_resolution_warning(measure_pressure_resolution(*s), 3);
    ASSERT_GE(w.size(), std::string(c.remedy).size()) << w;
    EXPECT_EQ(w.substr(w.size() - std::string(c.remedy).size()), c.remedy) << w;
  }
  // With no difference at all, the line names the injector's block pressure.
  const auto s = line(50, 1, 1500.1, 0.0);
  EXPECT_EQ(pressure_resolution_warning(measure_pressure_resolution(*s), 3),
            "quelm: warning: step 3: pressure differences between neighbouring blocks (median 0 "
            "psi) are within 0 single-precision steps at 1500 psia: the flow is dominated by "
            "round-off; run with --precision double");
}

}  // namespace
}  // namespace quelm
