// Table look-ups: piecewise-linear interpolation of the rock-fluid and PVT tables, and the
// straight-line continuation of the oil properties above the bubble point.
#pragma once

#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// Piecewise-linear look-up of column y over abscissa x (n entries) at v, stored into result.
void interpolate_table(const real* x, const real* y, int n, real v, real& result);
// The same below the bubble point pb; a straight line of the given slope above it.
void interpolate_undersaturated(real pb, real slope, const real* x, const real* y, int n, real v,
                                real& result);

// Where a look-up at v falls in a table of n rows over abscissa x. The place depends on the
// abscissa and v alone, so one scan serves every column that shares the abscissa.
struct TablePoint {
  int n = 0;    // rows of the table
  int row = 0;  // first 0-based row >= 1 with x[row] > v; n at or above the table end
  real v = 0;
  // Below the table end: whether the bracketing abscissae are equal, else v - x[row-1] and
  // x[row] - x[row-1] in double, the same for every column read at this place.
  bool flat = false;
  double dv = 0, dx = 0;
};
namespace table_detail {

// First 0-based index i >= 1 with x[i] > v, or n when there is none.
inline int first_above(const real* x, int n, real v) {
  int i = 1;
  while (i < n && !(x[i] > v)) ++i;
  return i;
}

// Linear value through entries i-1 and i (0-based i >= 1) at v, in double, rounded once.
inline real bracket_value(const real* x, const real* y, int i, real v) {
  // Equal abscissae (a flat RSO column in the inverse bubble-point look-up) would divide by
  // zero: take the lower entry.
  if (x[i] == x[i - 1]) return y[i - 1];
  const double dy = double(y[i]) - double(y[i - 1]);
  const double dv = double(v) - double(x[i - 1]);
  const double dx = double(x[i]) - double(x[i - 1]);
  return to_real((dy * dv) / dx + double(y[i - 1]));
}

// The parts of bracket_value that depend on the abscissa alone, for a point below the end.
inline void prepare_bracket(TablePoint& at, const real* x) {
  const int i = at.row;
  at.flat = x[i] == x[i - 1];
  if (at.flat) return;
  at.dv = double(at.v) - double(x[i - 1]);
  at.dx = double(x[i]) - double(x[i - 1]);
}

}  // namespace table_detail

// The place of v (inline: the look-ups run several times per block and step).
inline TablePoint locate_in_table(const real* x, int n, real v) {
  TablePoint at;
  at.n = n;
  at.v = v;
  // At or above the table end the last value holds; a one-row table is a constant.
  if (n <= 1 || !(x[n - 1] > v)) {
    at.row = n;
    return at;
  }
  // Below X(1) the scan still starts at entry 2: the first segment is extended, not clipped.
  at.row = table_detail::first_above(x, n, v);
  table_detail::prepare_bracket(at, x);
  return at;
}

// interpolate_table(x, y, at.n, at.v, result) with the scan already done.
inline void interpolate_at(const TablePoint& at, const real* x, const real* y, real& result) {
  if (at.n <= 0) return;  // an empty table has nothing to give; the caller's value stands
  if (at.row == at.n) {
    result = y[at.n - 1];
    return;
  }
  // bracket_value(x, y, at.row, at.v) with the abscissa parts taken from the point.
  const int i = at.row;
  if (at.flat) {
    result = y[i - 1];
    return;
  }
  (void)x;
  const double dy = double(y[i]) - double(y[i - 1]);
  result = to_real((dy * at.dv) / at.dx + double(y[i - 1]));
}

// interpolate_at for several columns at one place: the place's cases are told apart once.
template <int N>
inline void interpolate_columns_at(const TablePoint& at, const real* const (&y)[N],
                                   real* const (&result)[N]) {
  if (at.n <= 0) return;
  const int i = at.row;
  if (i == at.n) {
#pragma GCC unroll 8
    for (int m = 0; m < N; ++m) *result[m] = y[m][at.n - 1];
    return;
  }
  if (at.flat) {
#pragma GCC unroll 8
    for (int m = 0; m < N; ++m) *result[m] = y[m][i - 1];
    return;
  }
#pragma GCC unroll 8
  for (int m = 0; m < N; ++m) {
    const double dy = double(y[m][i]) - double(y[m][i - 1]);
    *result[m] = to_real((dy * at.dv) / at.dx + double(y[m][i - 1]));
  }
}

// An abscissa prepared for a sweep of look-ups. Whether it is nondecreasing is checked once;
// such an abscissa is searched by bisection, which finds the same row as the scan from entry 2
// (x[i] > v is then false up to one row and true from it on, also for a NaN v: never true).
struct TableAxis {
  const real* x = nullptr;
  int n = 0;
  bool sorted = false;
  // Row of the last look-up: neighbouring blocks mostly fall in the same row. Only a guess,
  // taken when the two entries around it bracket v.
  mutable int hint = 1;
};
inline TableAxis prepare_axis(const real* x, int n) {
  TableAxis a{x, n, true};
  for (int i = 1; i < n; ++i)
    if (!(x[i - 1] <= x[i])) a.sorted = false;  // a NaN entry also falls back to the scan
  return a;
}

namespace table_detail {
// first_above(a.x, a.n, v) when x[a.n - 1] > v is known.
inline int first_above_below_end(const TableAxis& a, real v) {
  if (!a.sorted) return first_above(a.x, a.n, v);
  const int h = a.hint;
  if (h < a.n && a.x[h] > v && (h == 1 || !(a.x[h - 1] > v))) return h;
  int lo = 1, hi = a.n - 1;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (a.x[mid] > v)
      hi = mid;
    else
      lo = mid + 1;
  }
  a.hint = lo;
  return lo;
}
}  // namespace table_detail

// locate_in_table(a.x, a.n, v) on a prepared abscissa.
inline TablePoint locate_in_table(const TableAxis& a, real v) {
  TablePoint at;
  at.n = a.n;
  at.v = v;
  if (a.n <= 1 || !(a.x[a.n - 1] > v)) {
    at.row = a.n;
    return at;
  }
  at.row = table_detail::first_above_below_end(a, v);
  table_detail::prepare_bracket(at, a.x);
  return at;
}

// The abscissae of the deck's tables, prepared once per sweep.
struct TableAxes {
  TableAxis oil_p, water_p, gas_p;
  TableAxis sat_w, sat_g, sat_o;  // the saturation abscissa, one guess per phase
  TableAxis oil_rso;              // RSO as abscissa: the inverse bubble-point look-up
  // The water and the gas table have the oil table's pressures, bit for bit: a place found in
  // the oil table is the place in them too.
  bool water_p_is_oil_p = false, gas_p_is_oil_p = false;
};
inline bool same_abscissa(const TableAxis& a, const TableAxis& b) {
  if (a.n != b.n) return false;
  for (int i = 0; i < a.n; ++i)
    if (!same_bits(a.x[i], b.x[i])) return false;
  return true;
}
inline TableAxes prepare_table_axes(const Domain& s) {
  const TableAxis sat = prepare_axis(s.rockfluid.SAT.data(), s.rockfluid.n);
  TableAxes axes{prepare_axis(s.oil.P.data(), s.oil.n),
                 prepare_axis(s.water.P.data(), s.water.n),
                 prepare_axis(s.gas.P.data(), s.gas.n),
                 sat,
                 sat,
                 sat,
                 prepare_axis(s.oil.RSO.data(), s.oil.n)};
  axes.water_p_is_oil_p = same_abscissa(axes.water_p, axes.oil_p);
  axes.gas_p_is_oil_p = same_abscissa(axes.gas_p, axes.oil_p);
  return axes;
}

// The place of an oil look-up at at_v.v with bubble point pb: below it the plain place, above
// it the place of pb (found by its own scan).
struct UndersaturatedPoint {
  TablePoint at_v;
  real pb = 0;
  bool above = false;  // v above the bubble point (or not comparable with it)
  int bubble_row = 0;  // first 0-based row >= 1 with x[row] > pb, or n
};
UndersaturatedPoint locate_undersaturated(const TablePoint& at_v, real pb, const real* x);
// The same on a prepared abscissa.
inline UndersaturatedPoint locate_undersaturated(const TablePoint& at_v, real pb,
                                                 const TableAxis& a) {
  UndersaturatedPoint at;
  at.at_v = at_v;
  at.pb = pb;
  at.above = !(at_v.v <= pb);
  if (at.above && at_v.n > 1) {
    // On a nondecreasing abscissa no entry lies above pb when the last one does not.
    if (!a.sorted)
      at.bubble_row = table_detail::first_above(a.x, at_v.n, pb);
    else
      at.bubble_row = a.x[at_v.n - 1] > pb ? table_detail::first_above_below_end(a, pb) : at_v.n;
  }
  return at;
}

// interpolate_undersaturated(pb, slope, x, y, n, v, result) with the scans already done (inline:
// the sweeps read several columns per block there).
inline void interpolate_undersaturated_at(const UndersaturatedPoint& at, real slope, const real* x,
                                          const real* y, real& result) {
  using table_detail::bracket_value;
  const int n = at.at_v.n;
  if (n <= 0) return;
  if (n == 1) {
    result = y[0];
    return;
  }
  if (!at.above) {  // saturated oil: the plain table
    interpolate_at(at.at_v, x, y, result);
    return;
  }
  // Undersaturated oil: table value at the bubble point, then a straight line of the given
  // slope, unbounded above. A bubble point at or beyond the table end takes the last value.
  const real yb = at.bubble_row < n ? bracket_value(x, y, at.bubble_row, at.pb) : y[n - 1];
  result = to_real((double(at.at_v.v) - double(at.pb)) * double(slope) + double(yb));
}

}  // namespace quelm::inline QUELM_PRECISION_NS
