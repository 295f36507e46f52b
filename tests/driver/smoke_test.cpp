/*
 * Checks the values a default-constructed Domain holds before anything sizes or fills it.
 */
#include <gtest/gtest.h>

#include "state/simulation_state.h"

namespace quelm {
namespace {

TEST(DomainTest, StartsWithUnitPermeabilityFactorAndFirstSnapshot) {
  Domain s;
  EXPECT_EQ(s.KFAC(1, 1, 1), 1.0f);
  // The far corner catches a fill that stops short.
  EXPECT_EQ(s.KFAC(kStartNX, kStartNY, kStartNZ), 1.0f);
  EXPECT_EQ(s.NSNAP, 1);
  EXPECT_EQ(s.P(3, 1, 2), 0.0f);
}

}  // namespace
}  // namespace quelm
