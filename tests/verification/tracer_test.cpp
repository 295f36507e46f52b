// A conservative tracer at deck level: a nutrient slug carried by steady water through a line of
// 50 blocks with the oil immobile at residual saturation, against the 1-D advection-dispersion
// solution, and the nutrient books of the run.
#include <cmath>
#include <cstdlib>

#include "verification/verification_support.h"

namespace quelm::testing {
namespace {

// The deck's data (tests/verification/decks/tracer/BE3.DAT).
constexpr int kBlocks = 50;
constexpr double kDx = 10.0, kArea = 100.0 * 10.0, kPorosity = 0.25, kSw = 0.80;
constexpr double kRate = 100.0 * 5.615;  // ft3/day; BW is 1 at every pressure
constexpr double kInjected = 10.0;       // mg/ml, for the first 50 days
constexpr double kSlugDays = 50.0, kDt = 1.0;
constexpr double kDispn = 1.0, kAlphal = 5.0;

// Ogata-Banks: a constant concentration entering a semi-infinite line from time zero.
double step_response(double x, double t, double v, double d) {
  if (t <= 0.0) return 0.0;
  const double s = 2.0 * std::sqrt(d * t);
  return 0.5 * std::erfc((x - v * t) / s) + 0.5 * std::exp(v * x / d) * std::erfc((x + v * t) / s);
}

TEST(Tracer, OutletHistoryFollowsTheAdvectionDispersionSolutionAndNutrientIsConserved) {
  ScratchDir dir;
  const DeckRun run = run_deck(dir, source_deck("tests/verification/decks/tracer/BE3.DAT"));
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  // Printed after every step (STEPREP = 1, PRINT_CONC = 1); the first is the initial state
  // and the final report repeats the last step.
  const auto maps = report_maps(run.report, "=== NUTRIENT CONCENTRATION (MG/ML) ===", kBlocks);
  ASSERT_EQ(maps.size(), 402u);
  for (const auto& m : maps) ASSERT_EQ(m.size(), std::size_t(kBlocks));

  // Velocity and dispersion as the transport forms them: v = q / (A phi Sw) and
  // D = DISPN + ALPHAL VWX^2 / (|VW| PHIO Sw) = DISPN + ALPHAL v.
  const double v = kRate / (kArea * kPorosity * kSw);
  const double d = kDispn + kAlphal * v;
  // The injection is a source in block 1, the production a sink in block 50: the outlet block
  // is compared at its centre, 495 ft from the inlet face.
  const double x = (kBlocks - 0.5) * kDx;
  double peak = 0.0;
  for (std::size_t n = 1; n < 401; ++n) {
    const double t = double(n) * kDt;
    const double analytical =
        kInjected * (step_response(x, t, v, d) - step_response(x, t - kSlugDays, v, d));
    EXPECT_NEAR(maps[n][kBlocks - 1], analytical, 0.10 * kInjected) << "day " << t;
    peak = std::max(peak, maps[n][kBlocks - 1]);
  }
  EXPECT_GT(peak, 0.4 * kInjected);  // the slug does reach the outlet

  // Nutrient books: in place (c VB phi Sw) plus produced (the outlet block's start-of-step
  // concentration times the water produced in the step) equals what was injected. The
  // dispersion at the ends of the line uses one-sided second differences, which are not in
  // flux form: while the slug's rear still sits at the inlet the books run up to 4 % over, so
  // they are checked once it has moved on (day 70) to the end of the run, through the outlet
  // passage.
  // The producer takes the injected water at every step (the summary table's ratio column
  // overflows with no oil produced, so the rate is read from the report's summary blocks).
  int rates = 0;
  for (const auto& line : lines_of(run.report))
    if (const auto at = line.find("WATER PRODUCTION RATE(STB/D)="); at != std::string::npos) {
      EXPECT_NEAR(std::strtod(line.c_str() + at + 29, nullptr) * 5.615, kRate, 0.01 * kRate);
      ++rates;
    }
  EXPECT_EQ(rates, 401);
  const double block_water = kDx * kArea * kPorosity * kSw;
  double produced = 0.0;
  for (std::size_t n = 1; n < 401; ++n) {
    produced += maps[n - 1][kBlocks - 1] * kRate * kDt;
    double in_place = 0.0;
    for (double c : maps[n]) in_place += c * block_water;
    const double injected = kInjected * kRate * std::min(double(n) * kDt, kSlugDays);
    if (n >= 70) {
      EXPECT_NEAR(in_place + produced, injected, 0.01 * injected) << "day " << n;
    }
  }
  EXPECT_NEAR(produced, kInjected * kRate * kSlugDays, 0.01 * kInjected * kRate * kSlugDays);
}

}  // namespace
}  // namespace quelm::testing
