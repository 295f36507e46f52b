// Piecewise-linear table look-ups and the straight-line continuation above the bubble point.
#include "pressure/pressure.h"

namespace quelm {
namespace {

// Linear value through entries i-1 and i (0-based i >= 1) at v, in double, rounded once.
float bracket_value(const float* x, const float* y, int i, float v) {
  // Equal abscissae (a flat RSO column in the inverse bubble-point look-up) would divide by
  // zero: take the lower entry.
  if (x[i] == x[i - 1]) return y[i - 1];
  const double dy = double(y[i]) - double(y[i - 1]);
  const double dv = double(v) - double(x[i - 1]);
  const double dx = double(x[i]) - double(x[i - 1]);
  return static_cast<float>((dy * dv) / dx + double(y[i - 1]));
}

// First 0-based index i >= 1 with x[i] > v, or n when there is none.
int first_above(const float* x, int n, float v) {
  int i = 1;
  while (i < n && !(x[i] > v)) ++i;
  return i;
}

}  // namespace

void interpolate_table(const float* x, const float* y, int n, float v, float& result) {
  if (n <= 0) return;  // an empty table has nothing to give; the caller's value stands
  // At or above the table end the last value holds; a one-row table is a constant.
  if (!(x[n - 1] > v) || n == 1) {
    result = y[n - 1];
    return;
  }
  // Below X(1) the scan still starts at entry 2: the first segment is extended, not clipped.
  result = bracket_value(x, y, first_above(x, n, v), v);
}

void interpolate_undersaturated(float pb, float slope, const float* x, const float* y, int n,
                                float v, float& result) {
  if (n <= 0) return;
  if (n == 1) {
    result = y[0];
    return;
  }
  if (v <= pb) {  // saturated oil: the plain table
    interpolate_table(x, y, n, v, result);
    return;
  }
  // Undersaturated oil: table value at the bubble point, then a straight line of the given
  // slope, unbounded above. A bubble point at or beyond the table end takes the last value.
  const int i = first_above(x, n, pb);
  const float yb = i < n ? bracket_value(x, y, i, pb) : y[n - 1];
  result = static_cast<float>((double(v) - double(pb)) * double(slope) + double(yb));
}

}  // namespace quelm
