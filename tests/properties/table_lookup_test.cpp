// Table look-ups: brackets, table ends, extrapolation below the table, the bubble point.
#include "properties/table_lookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace quelm {
namespace {

// Three-row table: X = 1000, 2000, 3000; Y = 1.0, 1.2, 1.5.
const float kX[] = {1000.0f, 2000.0f, 3000.0f};
const float kY[] = {1.0f, 1.2f, 1.5f};
// A flat RSO column as abscissa (inverse bubble-point look-up): X(1) = X(2).
const float kFlatX[] = {50.0f, 50.0f, 100.0f};
// Pairs with kFlatX, whose first segment has zero width, so a slope taken over it would divide by
// zero. Below 50 the cases expect Y(1) = 1000; at exactly 50 they expect 2000, since the bracket
// there is the segment from 50 to 100, which starts at Y(2).
const float kFlatY[] = {1000.0f, 2000.0f, 3000.0f};
// An abscissa that falls back at the end: the table-end test and the scan from entry 2 differ.
const float kDipX[] = {1000.0f, 3000.0f, 2000.0f};
// A single row has no segment to interpolate on, so its Y must come back for every argument, even
// with a nonzero slope above the bubble point.
const float kOneX[] = {2000.0f};
const float kOneY[] = {7.0f};

// One look-up and its answer. x and y point at the arrays above and hold n entries each; pb and
// slope are read only when undersaturated is set, so the plain rows leave them 0.
struct Case {
  const char* name;
  bool undersaturated;
  const float* x;
  const float* y;
  int n;
  float pb, slope, v;
  float expected;
};

TEST(TableLookup, CasesTable) {
  // Expected values are worked in double from the float entries and rounded to float at the end,
  // because the comparison below is exact. At 2500 this gives (1.5 - 1.2) x 500 / 1000 + 1.2 =
  // 1.35. The row not clamped beyond X(N) rounds that 1.35 to float first, then adds 1500 x 0.001
  // to reach 2.85, so the intermediate rounding counts too.
  const Case cases[] = {
      // plain look-up
      {"interior abscissa returns its value", false, kX, kY, 3, 0, 0, 2000.0f, 1.2f},
      {"between entries", false, kX, kY, 3, 0, 0, 2500.0f,
       static_cast<float>((double(1.5f) - double(1.2f)) * 500.0 / 1000.0 + double(1.2f))},
      {"at the last abscissa", false, kX, kY, 3, 0, 0, 3000.0f, 1.5f},
      {"above the last abscissa held", false, kX, kY, 3, 0, 0, 9000.0f, 1.5f},
      {"below X(1) extends the first segment", false, kX, kY, 3, 0, 0, 0.0f,
       static_cast<float>((double(1.2f) - 1.0) * -1000.0 / 1000.0 + 1.0)},
      {"one row below its abscissa", false, kOneX, kOneY, 1, 0, 0, 10.0f, 7.0f},
      {"one row above its abscissa", false, kOneX, kOneY, 1, 0, 0, 5000.0f, 7.0f},
      {"equal abscissae take the lower entry", false, kFlatX, kFlatY, 3, 0, 0, 10.0f, 1000.0f},
      {"flat abscissa at its value", false, kFlatX, kFlatY, 3, 0, 0, 50.0f, 2000.0f},
      {"end test first: at or above the last abscissa", false, kDipX, kY, 3, 0, 0, 2500.0f, 1.5f},
      {"scan below the last abscissa", false, kDipX, kY, 3, 0, 0, 1500.0f,
       static_cast<float>((double(1.2f) - 1.0) * 500.0 / 2000.0 + 1.0)},
      // undersaturated look-up, bubble point 2000
      {"at the bubble point: plain value", true, kX, kY, 3, 2000.0f, 0.01f, 2000.0f, 1.2f},
      {"one psi above: plus the slope", true, kX, kY, 3, 2000.0f, 0.01f, 2001.0f,
       static_cast<float>(1.0 * double(0.01f) + double(1.2f))},
      {"below the bubble point: table", true, kX, kY, 3, 2000.0f, 0.01f, 1500.0f,
       static_cast<float>((double(1.2f) - 1.0) * 500.0 / 1000.0 + 1.0)},
      {"zero slope is constant above", true, kX, kY, 3, 2000.0f, 0.0f, 8000.0f, 1.2f},
      {"beyond X(N) not clamped", true, kX, kY, 3, 2500.0f, 0.001f, 4000.0f,
       static_cast<float>(1500.0 * double(0.001f) +
                          double(static_cast<float>((double(1.5f) - double(1.2f)) * 500.0 / 1000.0 +
                                                    double(1.2f))))},
      {"bubble point at X(N) takes Y(N)", true, kX, kY, 3, 3000.0f, 0.01f, 3100.0f,
       static_cast<float>(100.0 * double(0.01f) + double(1.5f))},
      {"bubble point above X(N) takes Y(N)", true, kX, kY, 3, 5000.0f, 0.01f, 5100.0f,
       static_cast<float>(100.0 * double(0.01f) + double(1.5f))},
      {"bubble point below X(1) extends the first segment", true, kX, kY, 3, 500.0f, 0.0f, 900.0f,
       static_cast<float>((double(1.2f) - 1.0) * -500.0 / 1000.0 + 1.0)},
      {"bubble point found by the scan alone", true, kDipX, kY, 3, 2500.0f, 0.0f, 2600.0f,
       static_cast<float>((double(1.2f) - 1.0) * 1500.0 / 2000.0 + 1.0)},
      {"one row, above the bubble point", true, kOneX, kOneY, 1, 100.0f, 0.5f, 3000.0f, 7.0f},
      {"one row, below the bubble point", true, kOneX, kOneY, 1, 3000.0f, 0.5f, 100.0f, 7.0f},
  };
  for (const Case& c : cases) {
    // No case expects -99, so a look-up that returns without writing its result fails.
    float result = -99.0f;
    if (c.undersaturated)
      interpolate_undersaturated(c.pb, c.slope, c.x, c.y, c.n, c.v, result);
    else
      interpolate_table(c.x, c.y, c.n, c.v, result);
    EXPECT_EQ(result, c.expected) << c.name;
    EXPECT_TRUE(std::isfinite(result)) << c.name;
  }
}

// A prepared abscissa (bisection, guessed rows carried from look-up to look-up) finds the row
// of the plain scan for every argument, on sorted, flat and unsorted abscissae.
TEST(TableLookup, PreparedAxisFindsTheScanRow) {
  // The repeated 0.08 makes bisection choose between equal entries; it must settle on the same row
  // as the scan.
  const float sorted[] = {0.0f, 0.04f, 0.08f, 0.08f, 0.2f, 0.5f, 0.9f, 1.0f};
  const float unsorted[] = {0.0f, 0.5f, 0.2f, 0.9f, 0.3f, 1.0f};
  // The order jumps up and down so that a row carried over from the previous argument is often
  // wrong. Both ends are overshot, and the NaN, which compares false with everything, must still
  // give the scan's row.
  const float args[] = {-1.0f, 0.0f, 0.02f, 0.08f, 0.0800001f,    0.3f,  0.95f, 0.3f,
                        0.04f, 1.0f, 2.0f,  0.5f,  std::nanf(""), 0.19f, 0.9f,  0.01f};
  for (const auto& [x, n] : {std::pair{sorted, 8}, std::pair{unsorted, 6}, std::pair{kOneX, 1}}) {
    // Prepared once per table, outside the argument loop, so that one axis serves all the look-ups
    // in turn.
    const TableAxis axis = prepare_axis(x, n);
    // Compares addresses, not contents: only the array named unsorted may be reported as such.
    EXPECT_EQ(axis.sorted, x != unsorted);
    for (const float v : args) {
      EXPECT_EQ(locate_in_table(axis, v).row, locate_in_table(x, n, v).row) << n << " at " << v;
      const TablePoint at = locate_in_table(x, n, v);
      // Both calls start from the same scanned point, so only the search for the bubble-point row
      // can differ. Placing the bubble point 0.1 below v also puts it under the first entry for v
      // = -1 and over the last for v = 2.
      EXPECT_EQ(locate_undersaturated(at, v - 0.1f, axis).bubble_row,
                locate_undersaturated(at, v - 0.1f, x).bubble_row)
          << n << " bubble point below " << v;
    }
  }
}

}  // namespace
}  // namespace quelm
