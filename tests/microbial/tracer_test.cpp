// Transport of a conservative tracer along a line of 50 blocks, injected at one end and produced
// at the other, against the analytical continuous-injection solution of the one-dimensional
// advection-dispersion equation, and its mass balance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "microbial/microbial.h"
#include "microbial_fixture.h"

namespace quelm {
namespace {

using testing::make_line;

// Concentration ratio at distance x and time t of a continuous injection into a semi-infinite
// column, velocity v, dispersion d.
double ogata_banks(double x, double t, double v, double d) {
  const double root = 2.0 * std::sqrt(d * t);
  return 0.5 *
         (std::erfc((x - v * t) / root) + std::exp(v * x / d) * std::erfc((x + v * t) / root));
}

TEST(TracerTransport, OutletHistoryAndMassBalanceOfAContinuousInjection) {
  // 1 ft blocks, PHIO 0.25, SW 0.8: phi Sw 0.2; VWX 0.2 ft/day gives v = 1 ft/day. D = 1 ft2/day:
  // grid Peclet v dx / D = 1, Courant v DT / dx = 0.25.
  constexpr int kBlocks = 50;
  constexpr double kV = 1.0, kD = 1.0, kCinj = 2.0;
  auto s = make_line(kBlocks, 1);
  for (int i = 1; i <= kBlocks; ++i) {
    s->PHIO(i, 1, 1) = 0.25f;
    s->SW(i, 1, 1) = 0.8f;
    s->VWX(i, 1, 1) = 0.2f;
  }
  s->DELT = 0.25f;
  s->DISP(1, 1) = float(kD);
  s->KHALF = 1.0f;  // growth, decay, clogging and chemotaxis stay off (their constants are 0)
  s->PERMFAC = 1.0f;
  s->QWB(1, 1, 1) = -0.2f;  // ft3/day: the water that the flux carries through the line
  s->QWB(kBlocks, 1, 1) = 0.2f;
  s->BLKWELL(1, 1, 1) = 1;
  s->BLKWELL(kBlocks, 1, 1) = 2;
  s->CINJ(1, 1) = float(kCinj);

  const double pore = 0.25 * 0.8;  // ft3 of water per block
  double injected = 0.0, produced = 0.0, worst = 0.0;
  for (int n = 1; n <= 400; ++n) {  // two pore volumes
    s->N = n;
    const double dt = s->DELT;
    injected += 0.2 * kCinj * dt;
    produced += 0.2 * double(s->CNUT(kBlocks, 1, 1)) * dt;  // explicit: start-of-step value
    advance_microbial_system(*s);
    const double t = n * dt;
    const double exact = kCinj * ogata_banks(kBlocks - 0.5, t, kV, kD);
    worst = std::max(worst, std::fabs(double(s->CNUT(kBlocks, 1, 1)) - exact));
  }
  EXPECT_LT(worst, 0.1 * kCinj);

  double in_place = 0.0;
  for (int i = 1; i <= kBlocks; ++i) in_place += double(s->CNUT(i, 1, 1)) * pore;
  EXPECT_NEAR(in_place + produced, injected, 0.01 * injected);

  // Nothing else moved: no microbes, no retention, no gas.
  for (int i = 1; i <= kBlocks; ++i) {
    EXPECT_EQ(s->CMIC(i, 1, 1), 0.0f);
    EXPECT_EQ(s->PHIRED(i, 1, 1), 0.0f);
    EXPECT_EQ(s->KFAC(i, 1, 1), 1.0f);
  }
  EXPECT_EQ(s->TREFRESH, 0.0f);
}

}  // namespace
}  // namespace quelm
