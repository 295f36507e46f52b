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

void interpolate_undersaturated(real pb, real slope, const real* x, const real* y, int n, real v,
                                real& result) {
  interpolate_undersaturated_at(locate_undersaturated(locate_in_table(x, n, v), pb, x), slope, x, y,
                                result);
}

}  // namespace quelm::inline QUELM_PRECISION_NS
