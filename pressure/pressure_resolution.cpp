// Resolution of the pressure differences across the flowing faces by the run's reals.
#include "pressure/pressure_resolution.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

// Distance from |p| to the next real above it, psi.
double spacing_at(double p) {
  const real a = to_real(std::fabs(p));
  return double(std::nextafter(a, std::numeric_limits<real>::infinity())) - double(a);
}

// The middle value (the upper one of an even count) of the first n entries, which it reorders.
double median(std::vector<double>& v, int n) {
  auto mid = v.begin() + n / 2;
  std::nth_element(v.begin(), mid, v.begin() + n);
  return *mid;
}

}  // namespace

PressureResolution measure_pressure_resolution(Domain& s) {
  PressureResolution r;
  // A grid of one x line, or a cross-section solved as one x-z slice, is solved exactly by
  // every iteration: only across lines or slices does the solve stop at TOL.
  const bool exact = s.NY * s.NZ == 1 || (s.NY == 1 && solved_by_slices(s.NY, s.NZ));
  r.tolerance = exact ? 0.0 : double(s.TOL);
  // A well's source term in some block (the microbial gas alone drives no flow through the
  // line: a shut-in core only relaxes towards equal pressures).
  bool wells = false;
  for (int k = 1; k <= s.NZ && !wells; ++k)
    for (int j = 1; j <= s.NY && !wells; ++j)
      for (int i = 1; i <= s.NX && !wells; ++i)
        wells = s.QOB(i, j, k) != 0 || s.QWB(i, j, k) != 0 || s.QGB(i, j, k) != s.QGMIC(i, j, k);
  if (s.NVW == 0 || !wells) return r;

  // Three faces per block at most, in work areas sized with the grid.
  PressureArrays& w = s.pressure_arrays;
  std::vector<double>&dp = w.face_dp, &steps = w.face_steps, &pmax = w.face_pmax;
  int n = 0;
  auto face = [&](real t, real pa, real pb) {
    if (!(t > 0)) return;
    const double d = std::fabs(double(pa) - double(pb));
    const double p = std::max(std::fabs(double(pa)), std::fabs(double(pb)));
    dp[n] = d;
    steps[n] = d / spacing_at(p);
    pmax[n] = p;
    ++n;
  };
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) {
        if (i > 1) face(s.TX(i, j, k), s.P(i - 1, j, k), s.P(i, j, k));
        if (j > 1) face(s.TY(i, j, k), s.P(i, j - 1, k), s.P(i, j, k));
        if (k > 1) face(s.TZ(i, j, k), s.P(i, j, k - 1), s.P(i, j, k));
      }
  if (n == 0) return r;
  r.faces = n;
  // The pressure of the face at the median steps, found before the steps are reordered.
  std::vector<double>& sorted = w.face_sorted;
  std::copy(steps.begin(), steps.begin() + n, sorted.begin());
  r.median_steps = median(sorted, n);
  for (int f = 0; f < n; ++f)
    if (steps[f] == r.median_steps) {
      r.pressure = pmax[f];
      break;
    }
  r.median_dp = median(dp, n);
  return r;
}

std::string pressure_resolution_warning(const PressureResolution& r, int n) {
  if (r.faces == 0) return {};
  char line[512];
  if (r.median_steps < kMinResolvedSteps) {
    const char* remedy = sizeof(real) == sizeof(double)
                             ? "the deck's pressure differences are too small for any real"
                             : "run with --precision double";
    std::snprintf(line, sizeof line,
                  "quelm: warning: step %d: pressure differences between neighbouring blocks "
                  "(median %.2g psi) are within %.0f %s-precision steps at %.0f psia: the flow "
                  "is dominated by round-off; %s",
                  n, r.median_dp, std::ceil(r.median_steps), kPrecisionName, r.pressure, remedy);
    return line;
  }
  if (r.tolerance > r.median_dp) {
    std::snprintf(line, sizeof line,
                  "quelm: warning: step %d: the pressure-solve tolerance TOL (%.2g psi) is larger "
                  "than the median pressure difference between neighbouring blocks (%.2g psi): "
                  "the solve may stop before the flow is resolved; set TOL below %.2g psi",
                  n, r.tolerance, r.median_dp, r.median_dp / 10);
    return line;
  }
  return {};
}

}  // namespace quelm::inline QUELM_PRECISION_NS
