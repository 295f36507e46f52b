// A laboratory core at its true size and rate: 1 ft of 1.5 in diameter in 50 slices, at residual
// oil (SO = SOR = 0.25, so SW must stay 0.75), water at a pore velocity of 1 ft/day towards a
// producer at 1500 psia, carrying a conservative nutrient slug. Neighbouring slices differ by a
// few thousandths of a psi: double precision resolves the flow, single precision cannot and
// says so.
#include <cmath>

#include "verification/verification_support.h"

namespace quelm::testing {
namespace {

// The deck's data (tests/verification/decks/lab_core/BE3.DAT).
constexpr int kSlices = 50;
constexpr double kDx = 0.02;        // ft
constexpr double kVelocity = 1.0;   // ft/day, q / (A phi Sw)
constexpr double kInjected = 10.0;  // mg/ml, for the first half day
constexpr double kSlugDays = 0.5, kDt = 0.01, kEnd = 1.5;
constexpr double kDispn = 0.001, kAlphal = 0.02;  // ft2/day, ft

// Ogata-Banks: a constant concentration entering a semi-infinite line from time zero.
double step_response(double x, double t, double v, double d) {
  if (t <= 0.0) return 0.0;
  const double s = 2.0 * std::sqrt(d * t);
  return 0.5 * std::erfc((x - v * t) / s) + 0.5 * std::exp(v * x / d) * std::erfc((x + v * t) / s);
}

double slug(double x, double t) {
  const double d = kDispn + kAlphal * kVelocity;
  return kInjected *
         (step_response(x, t, kVelocity, d) - step_response(x, t - kSlugDays, kVelocity, d));
}

const std::string& lab_core_deck() {
  static const std::string deck = source_deck("tests/verification/decks/lab_core/BE3.DAT");
  return deck;
}

TEST(LabCore, DoublePrecisionKeepsTheResidualOilStillAndCarriesTheSlugAsOgataBanks) {
  ScratchDir dir;
  const DeckRun run = run_deck(dir, lab_core_deck(), "--precision double");
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.result.err, "");
  const auto sw = report_maps(run.report, "WATER SATURATION *", kSlices);
  const auto conc = report_maps(run.report, "=== NUTRIENT CONCENTRATION (MG/ML) ===", kSlices);
  // The initial state, 150 steps and the final report.
  const std::size_t steps = static_cast<std::size_t>(std::lround(kEnd / kDt));
  ASSERT_EQ(sw.size(), steps + 2);
  ASSERT_EQ(conc.size(), steps + 2);
  for (std::size_t n = 0; n < sw.size(); ++n) {
    ASSERT_EQ(sw[n].size(), std::size_t(kSlices));
    for (int i = 0; i < kSlices; ++i)
      EXPECT_NEAR(sw[n][i], 0.75, 0.001) << "report " << n << " slice " << i + 1;
  }
  // The outlet slice at every step. The injection is a source in slice 1 and the production
  // a sink in slice 50, each slice compared at its centre.
  double peak = 0.0;
  for (std::size_t n = 1; n <= steps; ++n) {
    const double t = double(n) * kDt;
    EXPECT_NEAR(conc[n][kSlices - 1], slug((kSlices - 0.5) * kDx, t), 0.05 * kInjected)
        << "day " << t;
    peak = std::max(peak, conc[n][kSlices - 1]);
  }
  EXPECT_GT(peak, 0.4 * kInjected);  // the slug does pass the outlet
  // Whole profiles at the slug's end and half a day after each change of the injected water:
  // right after a change the inlet slices show the difference between the source of slice 1
  // and the fixed inlet concentration of the analytic solution.
  for (const double t : {0.5, 1.0, 1.5}) {
    const std::size_t n = static_cast<std::size_t>(std::lround(t / kDt));
    for (int i = 0; i < kSlices; ++i)
      EXPECT_NEAR(conc[n][i], slug((i + 0.5) * kDx, t), 0.05 * kInjected)
          << "day " << t << " slice " << i + 1;
  }
}

TEST(LabCore, SinglePrecisionWarnsOnceThatRoundOffDominatesTheFlow) {
  ScratchDir dir;
  const DeckRun run = run_deck(dir, lab_core_deck());
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const std::string expected_start =
      "quelm: warning: step 1: pressure differences between neighbouring blocks (median 0.00";
  EXPECT_EQ(run.result.err.rfind(expected_start, 0), 0u) << run.result.err;
  EXPECT_NE(run.result.err.find(" single-precision steps at 1500 psia: the flow is dominated by "
                                "round-off; run with --precision double\n"),
            std::string::npos)
      << run.result.err;
  // Once per run (the whole-run water balance, which round-off spoils too, may follow it).
  std::size_t resolution_lines = 0;
  for (const std::string& line : lines_of(run.result.err))
    resolution_lines += line.find("single-precision steps") != std::string::npos;
  EXPECT_EQ(resolution_lines, 1u);
}

}  // namespace
}  // namespace quelm::testing
