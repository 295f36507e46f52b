// Resolution by the run's reals of the potential differences that carry the flow.
#include "pressure/pressure_resolution.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "state/well_types.h"

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

// Distance from |p| to the next value of type T above it, psi.
template <class T>
double spacing_at(double p) {
  const T a = static_cast<T>(std::fabs(p));
  return double(std::nextafter(a, std::numeric_limits<T>::infinity())) - double(a);
}

constexpr double kFt3PerBbl = 5.615;

// Sum of a block's neighbour coefficients, ft3/day/psi.
double coefficient_sum(const Domain& s, long c) {
  return double(s.AW[c]) + double(s.AE[c]) + double(s.AS[c]) + double(s.AN[c]) + double(s.AT[c]) +
         double(s.AB[c]);
}

// The wells that drive the flow: an injector that puts something in, or a well held at a rate
// that takes or gives something (a code outside the table counts as held). Producers held at
// their bottom-hole pressure alone (the injectors shut in, a depletion) only let the pressures
// relax towards theirs, and the flows vanish with the differences.
//
// Of each driving well, the difference its rate needs across the faces of its blocks: its
// reservoir rate over the sum of their coefficients, psi. A held well's rate is the deck's (the
// blocks' rates pass through the computed bottom-hole pressure, which the run's reals may not
// resolve), a pressure injector's its blocks'. The largest is kept, with its block's pressure.
void measure_well_drive(const Domain& s, PressureResolution& r) {
  for (int w = 1; w <= s.NVW; ++w) {
    const WellTypeRow* type = find_well_type(s.WTYPE(w));
    const bool held = type == nullptr || type->control == WellControl::rate;
    const bool injector = type != nullptr && type->injector();
    bool drives = false;
    double rate = 0, a = 0;  // ft3/day, ft3/day/psi
    long top = 0;
    for (int k = s.KTOP(w); k <= s.KTOP(w) + s.NLAY(w) - 1; ++k) {
      const long c = s.shape.index(s.IW(w), s.JW(w), k);
      if (k == s.KTOP(w)) top = c;
      const double qo = double(s.QOB[c]), qw = double(s.QWB[c]);
      const double qg = double(s.QGB[c]) - double(s.QGMIC[c]);
      drives = drives || (injector && (qo < 0 || qw < 0 || qg < 0)) ||
               (held && (qo != 0 || qw != 0 || qg != 0));
      rate += std::fabs(qo) * double(s.BOB[c]) + std::fabs(qw) * double(s.BWB[c]) +
              std::fabs(qg) * double(s.BGB[c]);
      a += coefficient_sum(s, c);
    }
    if (!drives) continue;
    if (held && type != nullptr) {
      switch (type->service) {
        case WellService::producer:
          rate = s.QTSP(w) != 0 ? std::fabs(double(s.QTSP(w))) * kFt3PerBbl
                                : std::fabs(double(s.QOSP(w))) * kFt3PerBbl * double(s.BOB[top]);
          break;
        case WellService::water_injector:
          rate = std::fabs(double(s.QWSP(w))) * kFt3PerBbl * double(s.BWB[top]);
          break;
        case WellService::gas_injector:
          rate = std::fabs(double(s.QGSP(w))) * 1000.0 * double(s.BGB[top]);
          break;
      }
    }
    const double d = a > 0 ? rate / a : 0.0;
    if (!r.driven || d > r.drive_dp) {
      r.drive_dp = d;
      r.drive_pressure = std::fabs(double(s.P[top]));
    }
    r.driven = true;
  }
}

}  // namespace

PressureResolution measure_pressure_resolution(Domain& s) {
  PressureResolution r;
  // A grid of one x line, or a cross-section solved as one x-z slice, is solved exactly by
  // every iteration: only across lines or slices does the solve stop at TOL.
  const bool exact = s.NY * s.NZ == 1 || (s.NY == 1 && solved_by_slices(s.NY, s.NZ));
  r.tolerance = exact ? 0.0 : double(s.TOL);
  measure_well_drive(s, r);
  if (!r.driven) return r;
  r.pressure = r.drive_pressure;

  // Each face between a block c and its lower neighbour n, with the block's coefficient, face
  // products and heads of the assembly: per phase, the reservoir rate per psi (the gas's is
  // what the coefficient holds beyond oil and water) times the potential difference. The
  // face's difference is its flow over the sum of those rates per psi.
  using Face = PressureArrays::ResolutionFace;
  std::vector<Face>& faces = s.pressure_arrays.resolution_faces;
  const std::vector<FaceTermProperties>& props = s.pressure_arrays.props;
  const double grav = double(s.GRAV);
  int m = 0;
  double flow = 0;
  auto face = [&](long c, long n, real t, real a, real tlo, real tlw) {
    if (!(t > 0)) return;
    const FaceTermProperties &pc = props[c], &pn = props[n];
    const double gamma = -(double(s.ELEV[n]) - double(s.ELEV[c])) * grav;
    const double dp = double(s.P[n]) - double(s.P[c]);
    const double dphio = dp + (pn.RHOOB + pc.RHOOB) * gamma;
    const double dphiw = dp + (pn.RHOWB + pc.RHOWB) * gamma + pc.PCOW - pn.PCOW;
    const double dphig = dp + (pn.RHOGB + pc.RHOGB) * gamma + pn.PCGO - pc.PCGO;
    const double bgb = double(s.BGB[c]);
    const double ao = double(tlo) * ((pn.RSO - pc.RSO) * bgb * 0.5 + double(s.BOB[c]));
    const double aw = double(tlw) * ((pn.RSW - pc.RSW) * bgb * 0.5 + double(s.BWB[c]));
    const double ag = std::max(0.0, double(a) - ao - aw);
    const double rate = std::fabs(ao) + std::fabs(aw) + ag;
    const double q = std::fabs(ao * dphio) + std::fabs(aw * dphiw) + ag * std::fabs(dphig);
    if (!(q > 0) || !(rate > 0)) return;
    const double p = std::max(std::fabs(double(s.P[n])), std::fabs(double(s.P[c])));
    const double d = q / rate;
    faces[m++] = Face{d / spacing_at<real>(p), q, d, p};
    flow += q;
  };
  const BlockShape sh = s.shape;
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) {
        const long c = sh.index(i, j, k);
        if (i > 1) face(c, c - 1, s.TX(i, j, k), s.AW[c], s.TLOW[c], s.TLWW[c]);
        if (j > 1) face(c, c - sh.ni, s.TY(i, j, k), s.AS[c], s.TLOS[c], s.TLWS[c]);
        if (k > 1) face(c, c - sh.nij, s.TZ(i, j, k), s.AT[c], s.TLOT[c], s.TLWT[c]);
      }
  r.faces = m;
  r.flow = flow;
  r.drive_double_steps = r.drive_dp / spacing_at<double>(r.drive_pressure);
  if (m == 0) return r;
  // The flow-weighted median: half the flow crosses faces resolved by fewer steps, half by more.
  std::sort(faces.begin(), faces.begin() + m,
            [](const Face& x, const Face& y) { return x.steps < y.steps; });
  double below = 0;
  int f = 0;
  while (f < m - 1 && below + faces[f].flow < 0.5 * flow) below += faces[f++].flow;
  r.steps = faces[f].steps;
  r.double_steps = faces[f].dp / spacing_at<double>(faces[f].p);
  r.dp = faces[f].dp;
  r.pressure = faces[f].p;
  return r;
}

std::string pressure_resolution_warning(const PressureResolution& r, int n) {
  if (!r.driven) return {};
  char line[512];
  if (r.faces == 0 || r.steps < kMinResolvedSteps) {
    // The advice follows what a double would resolve, the same in either precision: the
    // measured difference, or the wells' drive where that is smaller (a single run's
    // differences may be its own round-off, far above what drives the flow).
    const double in_double =
        r.faces == 0 ? r.drive_double_steps : std::min(r.double_steps, r.drive_double_steps);
    const char* remedy = sizeof(real) == sizeof(double) || in_double < kMinResolvedSteps
                             ? "the deck's pressure differences are too small for any real"
                             : "run with --precision double";
    std::snprintf(line, sizeof line,
                  "quelm: warning: step %d: pressure differences between neighbouring blocks "
                  "(median %.2g psi) are within %.0f %s-precision steps at %.0f psia: the flow "
                  "is dominated by round-off; %s",
                  n, r.dp, std::ceil(r.steps), kPrecisionName, r.pressure, remedy);
    return line;
  }
  if (r.tolerance > r.dp) {
    std::snprintf(line, sizeof line,
                  "quelm: warning: step %d: the pressure-solve tolerance TOL (%.2g psi) is larger "
                  "than the median pressure difference between neighbouring blocks (%.2g psi): "
                  "the solve may stop before the flow is resolved; set TOL below %.2g psi",
                  n, r.tolerance, r.dp, r.dp / 10);
    return line;
  }
  return {};
}

}  // namespace quelm::inline QUELM_PRECISION_NS
