// Piecewise-linear table look-ups and the straight-line continuation above the bubble point.
#include "properties/table_lookup.h"

namespace quelm::inline QUELM_PRECISION_NS {

void interpolate_table(const real* x, const real* y, int n, real v, real& result) {
  interpolate_at(locate_in_table(x, n, v), x, y, result);
}

UndersaturatedPoint locate_undersaturated(const TablePoint& at_v, real pb, const real* x) {
  UndersaturatedPoint at;
  at.at_v = at_v;
  at.pb = pb;
  at.above = !(at_v.v <= pb);
  // Above the bubble point the table is entered at the bubble point itself; the scan runs
  // from entry 2 without the table-end test, and no entry above pb means the last value.
  if (at.above && at_v.n > 1) at.bubble_row = table_detail::first_above(x, at_v.n, pb);
  return at;
}

UndersaturatedPoint locate_undersaturated(const TablePoint& at_v, real pb, const TableAxis& a) {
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

void interpolate_undersaturated_at(const UndersaturatedPoint& at, real slope, const real* x,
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
  result = static_cast<real>((double(at.at_v.v) - double(at.pb)) * double(slope) + double(yb));
}

void interpolate_undersaturated(real pb, real slope, const real* x, const real* y, int n, real v,
                                real& result) {
  interpolate_undersaturated_at(locate_undersaturated(locate_in_table(x, n, v), pb, x), slope, x, y,
                                result);
}

}  // namespace quelm::inline QUELM_PRECISION_NS
