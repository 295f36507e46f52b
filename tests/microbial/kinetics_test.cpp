// The microbial rate laws the transport and the clogging update share.
#include "microbial/kinetics.h"

#include <gtest/gtest.h>

namespace quelm {
namespace {

TEST(Kinetics, MonodRate) {
  struct Case {
    const char* what;
    float cnut;
    double mumax, khalf;
    float mu;
  };
  const Case cases[] = {
      {"half the maximum rate at the half growth constant", 0.25f, 3.0, 0.25, 1.5f},
      {"the maximum rate approached at high nutrient", 999.0f, 2.0, 1.0, 1.998f},
      {"no nutrient, no growth", 0.0f, 2.0, 1.0, 0.0f},
      // 0 / 0 without the guard: a NaN would spread through both equations and PHIRED.
      {"no nutrient and no half growth constant", 0.0f, 2.0, 0.0, 0.0f},
      {"any nutrient and no half growth constant", 1e-6f, 2.0, 0.0, 2.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(monod_rate(c.cnut, c.mumax, c.khalf), c.mu) << c.what;
  }
  EXPECT_DOUBLE_EQ(net_growth_rate(1.5f, 0.25), 1.25);
}

TEST(Kinetics, DecloggingActsAboveTheThresholdAtTheRateOfTheRetainedShare) {
  EXPECT_FLOAT_EQ(declogging_excess(0.125f, 0.025), 0.1f);
  EXPECT_EQ(declogging_excess(0.025f, 0.05), 0.0f);  // below the threshold: nothing to release
  PowMemo memo;
  // KDECLOG (PHIRED / PHIO)^DECLEXP = 2 x 0.25^2.
  EXPECT_DOUBLE_EQ(declogging_rate(memo, 0.125f, 0.5f, 2.0, 2.0), 0.125);
  // KDECLOG scales the remembered power; a new retained share is raised afresh.
  EXPECT_DOUBLE_EQ(declogging_rate(memo, 0.125f, 0.5f, 2.0, 4.0), 0.25);
  EXPECT_DOUBLE_EQ(declogging_rate(memo, 0.25f, 0.5f, 2.0, 4.0), 1.0);
}

}  // namespace
}  // namespace quelm
