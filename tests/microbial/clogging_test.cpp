// Retained microbes, permeability reduction and microbial gas of single blocks.
#include <gtest/gtest.h>

#include <cmath>

#include "microbial/microbial.h"
#include "microbial_fixture.h"

namespace quelm {
namespace {

using testing::make_line;

TEST(Clogging, RetainedMicrobesAndPermeabilityFactor) {
  struct Case {
    const char* what;
    float phired0, cmic, cnut, kdeclog, permfac;
    double phired, kfac;
    float trefresh;
  };
  // PHIO 0.5, SW 0.8, DT 1, KCLOG 0.25, RHOMIC 2, PHITHR 0.05, DECLEXP 1, KDECAY 0.1,
  // MUMAX 1, KHALF 1.
  const Case cases[] = {
      // 0.8 x 0.5 x 0.25 x 1 x 0.5 / 2
      {"first deposition", 0.0f, 0.5f, 0.0f, 0.0f, 2.0f, 0.025, std::pow(10.0, 0.05), 2.0f},
      {"no microbes, no deposition", 0.0f, 0.0f, 1.0f, 0.0f, 2.0f, 0.0, 1.0, 0.0f},
      // (0 + (0.5 - 0.1) x 0.1 - 0) x 1 + 0.1
      {"growth and decay", 0.1f, 0.0f, 1.0f, 0.0f, 2.0f, 0.14, std::pow(10.0, 0.28), 2.0f},
      // g = (0.1 / 0.5) x 1 x 1 x (0.1 - 0.05) = 0.01 = r
      {"partial declogging", 0.1f, 0.0f, 0.0f, 1.0f, 2.0f, 0.1 - 0.1 * 0.1 - 0.01,
       std::pow(10.0, 2 * 0.08), 2.0f},
      // g = 0.2 x 1000 x 0.05 > 1: r = 1 / DT, all removed and the factor returns to 1
      {"declogging of everything", 0.1f, 0.0f, 0.0f, 1000.0f, 2.0f, 0.0, 1.0, 0.0f},
      // PHIRED at the threshold: no declogging
      {"threshold stops declogging", 0.05f, 0.0f, 0.0f, 1000.0f, 2.0f, 0.05 - 0.1 * 0.05,
       std::pow(10.0, 2 * 0.045), 2.0f},
      // 0.8 x 20 x 0.25 x 0.5 / 2 = 1 is capped at 0.63 PHIO
      {"cap at 63 % of the porosity", 0.0f, 20.0f, 0.0f, 0.0f, 2.0f, 0.315, std::pow(10.0, 0.63),
       2.0f},
      {"PERMFAC 0 keeps the permeability", 0.0f, 20.0f, 0.0f, 0.0f, 0.0f, 0.315, 1.0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = make_line(1, 1);
    s->KCLOG = 0.25f;
    s->RHOMIC = 2.0f;
    s->PHITHR = 0.05f;
    s->DECLEXP = 1.0f;
    s->KDECAY = 0.1f;
    s->MUMAX = 1.0f;
    s->KDECLOG = c.kdeclog;
    s->PERMFAC = c.permfac;
    s->PHIRED(1, 1, 1) = c.phired0;
    s->CMIC(1, 1, 1) = c.cmic;
    s->CNUT(1, 1, 1) = c.cnut;
    s->KFAC(1, 1, 1) = 3.0f;  // recomputed from PHIRED at every call
    update_clogging(*s);
    EXPECT_NEAR(s->PHIRED(1, 1, 1), c.phired, 1e-6);
    EXPECT_NEAR(s->KFAC(1, 1, 1), c.kfac, 1e-5 * c.kfac);
    EXPECT_EQ(s->TREFRESH, c.trefresh);
  }
}

TEST(Clogging, RefreshMarkerStaysOnceRaised) {
  auto s = make_line(1, 1);
  s->TREFRESH = 2.0f;
  update_clogging(*s);  // nothing retained: KFAC 1
  EXPECT_EQ(s->KFAC(1, 1, 1), 1.0f);
  EXPECT_EQ(s->TREFRESH, 2.0f);
}

TEST(Clogging, GasFromConsumedNutrientLeavesTheWellTermAlone) {
  // Two blocks of 10 ft3: block 1 has nutrient 1 (mu = 0.5), block 2 none.
  // QGMIC = -((SW CMIC phi + PHIRED RHOMIC) GASNUT mu / YIELD) VB
  //       = -((0.8 x 0.5 x 0.5 + 0) x 0.5 x 0.5 / 0.5) x 10 = -1 SCF/day.
  auto s = make_line(2, 1);
  for (int i = 1; i <= 2; ++i) {
    s->DZ(i, 1, 1) = 10.0f;
    s->CMIC(i, 1, 1) = 0.5f;
    s->QGB(i, 1, 1) = 123.0f;
  }
  s->CNUT(1, 1, 1) = 1.0f;
  s->MUMAX = 1.0f;
  s->GASNUT = 0.5f;
  s->YIELD = 0.5f;
  update_clogging(*s);
  EXPECT_FLOAT_EQ(s->QGMIC(1, 1, 1), -1.0f);
  EXPECT_EQ(s->QGMIC(2, 1, 1), 0.0f);
  EXPECT_EQ(s->QGB(1, 1, 1), 123.0f);
  EXPECT_EQ(s->QGB(2, 1, 1), 123.0f);
}

}  // namespace
}  // namespace quelm
