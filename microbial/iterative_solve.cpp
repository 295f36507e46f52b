// Iterative solve of the seven-point transport equations for grids of many rows or layers,
// where the band elimination's work of order (NY NZ)^2 per unknown dominates the step: BiCGSTAB
// preconditioned by the incomplete factorisation that keeps the stencil (only the pivots
// change), in double, on the same system and in the same numbering as the band.
#include <cmath>
#include <cstddef>

#include "microbial/microbial.h"

namespace quelm::inline QUELM_PRECISION_NS {

namespace {

// Relative residual |b - A x| / |b| at which the iteration stops: far below the round-off of
// a float, so the solution rounds to the exact one; for a double a few units of its last place,
// above what the double products of the residual can resolve.
constexpr double kTolerance = sizeof(real) == sizeof(float) ? 1e-11 : 1e-15;

struct System {
  const SevenPointRow* a;
  int n, nz, h;
};

// y = A x; x with its zero margins.
void multiply(const System& m, const double* x, double* y) {
  for (int i = 0; i < m.n; ++i) {
    const SevenPointRow& a = m.a[i];
    y[i] = a.w * x[i - m.h] + a.s * x[i - m.nz] + a.t * x[i - 1] + a.d * x[i] + a.b * x[i + 1] +
           a.n * x[i + m.nz] + a.e * x[i + m.h];
  }
}

// z = M^-1 y, M = (P + L) P^-1 (P + U) with L and U the strict lower and upper parts of A and
// P the pivots; z with its zero margins.
void precondition(const System& m, const double* inverse_pivot, const double* y, double* z) {
  for (int i = 0; i < m.n; ++i) {
    const SevenPointRow& a = m.a[i];
    z[i] = inverse_pivot[i] * (y[i] - a.w * z[i - m.h] - a.s * z[i - m.nz] - a.t * z[i - 1]);
  }
  for (int i = m.n - 1; i >= 0; --i) {
    const SevenPointRow& a = m.a[i];
    z[i] -= inverse_pivot[i] * (a.b * z[i + 1] + a.n * z[i + m.nz] + a.e * z[i + m.h]);
  }
}

double dot(int n, const double* x, const double* y) {
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += x[i] * y[i];
  return sum;
}

// Pivots of the incomplete factorisation, which keeps the diagonal of A in M; false when one
// is zero or not finite.
bool factor_incompletely(const System& m, double* inverse_pivot) {
  for (int i = 0; i < m.n; ++i) {
    const SevenPointRow& a = m.a[i];
    double pivot = a.d;
    if (i >= m.h) pivot -= a.w * m.a[i - m.h].e * inverse_pivot[i - m.h];
    if (i >= m.nz) pivot -= a.s * m.a[i - m.nz].n * inverse_pivot[i - m.nz];
    if (i >= 1) pivot -= a.t * m.a[i - 1].b * inverse_pivot[i - 1];
    if (pivot == 0 || !std::isfinite(pivot)) return false;
    inverse_pivot[i] = 1.0 / pivot;
  }
  return true;
}

// Gathers the equations MW..MR into the rows and right-hand side of the iterative solve. The
// rows as the band placement sets them: the tests look at the number alone, so a coefficient of
// an absent neighbour whose number falls inside the grid is kept (zero from the equation
// builder).
void gather_rows(TransportArrays& w, int nx, int ny, int nz) {
  const int n = nx * ny * nz;
  const int h = ny * nz;
  const bool rows = ny != 1, layers = nz != 1;
  const real *mw = w.MW.v.data(), *me = w.ME.v.data(), *ms = w.MS.v.data(), *mn = w.MN.v.data(),
             *mt = w.MT.v.data(), *mb = w.MB.v.data(), *md = w.MD.v.data(), *mr = w.MR.v.data();
  for_each_unknown(w, nx, ny, nz, [&](int m, int b) {
    SevenPointRow& a = w.rows[m];
    a.w = m - h >= 0 ? double(mw[b]) : 0.0;
    a.s = rows && m - nz >= 0 ? double(ms[b]) : 0.0;
    a.t = layers && m >= 1 ? double(mt[b]) : 0.0;
    a.d = double(md[b]);
    a.b = layers && m + 1 < n ? double(mb[b]) : 0.0;
    a.n = rows && m + nz < n ? double(mn[b]) : 0.0;
    a.e = m + h < n ? double(me[b]) : 0.0;
    w.rhs[m] = double(mr[b]);
  });
}

// BiCGSTAB preconditioned by the incomplete factors, from x = 0, restarted from the true
// residual whenever the recurred one has converged, into the work area's x; false when it
// breaks down, stalls or reaches the iteration limit.
bool iterate(const System& sys, TransportArrays& w) {
  const int n = sys.n, h = sys.h;
  double* const x = w.x.data() + h;
  double* const phat = w.phat.data() + h;
  double* const shat = w.shat.data() + h;
  // The margins read as absent neighbours stay zero, whatever a solve of another grid left.
  for (double* a : {x, phat, shat})
    for (int i = n; i < n + h; ++i) a[i] = 0;
  double *const r = w.r.data(), *const rhat = w.rhat.data(), *const p = w.p.data(),
                *const v = w.v.data(), *const t = w.t.data();
  const double* const rhs = w.rhs.data();
  const double bnorm = std::sqrt(dot(n, rhs, rhs));
  if (!std::isfinite(bnorm)) return false;
  const double target = kTolerance * bnorm;

  for (int i = 0; i < n; ++i) x[i] = 0;
  for (int i = 0; i < n; ++i) r[i] = rhs[i];
  double rnorm = bnorm;
  while (!(rnorm <= target)) {
    if (w.iterations >= w.iteration_limit) return false;
    for (int i = 0; i < n; ++i) rhat[i] = r[i], p[i] = 0, v[i] = 0;
    double rho = rnorm * rnorm, rho_old = 1, alpha = 1, omega = 1;
    bool converged = false;
    while (!converged && w.iterations < w.iteration_limit) {
      ++w.iterations;
      if (rho == 0 || !std::isfinite(rho)) return false;
      const double beta = (rho / rho_old) * (alpha / omega);
      for (int i = 0; i < n; ++i) p[i] = r[i] + beta * (p[i] - omega * v[i]);
      precondition(sys, w.inverse_pivot.data(), p, phat);
      multiply(sys, phat, v);
      const double rv = dot(n, rhat, v);
      if (rv == 0 || !std::isfinite(rv)) return false;
      alpha = rho / rv;
      double ss = 0;
      for (int i = 0; i < n; ++i) {
        r[i] -= alpha * v[i];
        x[i] += alpha * phat[i];
        ss += r[i] * r[i];
      }
      if (std::sqrt(ss) <= target) break;
      precondition(sys, w.inverse_pivot.data(), r, shat);
      multiply(sys, shat, t);
      double tt = 0, ts = 0;
      for (int i = 0; i < n; ++i) {
        tt += t[i] * t[i];
        ts += t[i] * r[i];
      }
      if (tt == 0 || !std::isfinite(tt)) return false;
      omega = ts / tt;
      if (omega == 0 || !std::isfinite(omega)) return false;
      double rr = 0, rhor = 0;
      for (int i = 0; i < n; ++i) {
        x[i] += omega * shat[i];
        r[i] -= omega * t[i];
        rr += r[i] * r[i];
        rhor += rhat[i] * r[i];
      }
      rho_old = rho;
      rho = rhor;
      converged = std::sqrt(rr) <= target;
    }
    // The residual that ends the solve is the true one, b - A x.
    multiply(sys, x, t);
    double rr = 0;
    for (int i = 0; i < n; ++i) {
      r[i] = rhs[i] - t[i];
      rr += r[i] * r[i];
    }
    // A restart that does not halve the true residual has met the round-off of the products.
    if (!(std::sqrt(rr) <= 0.5 * rnorm)) return false;
    rnorm = std::sqrt(rr);
  }
  return true;
}

}  // namespace

bool solve_iterative_system(Domain& s, int nx, int ny, int nz) {
  TransportArrays& w = s.transport_arrays;
  const int n = nx * ny * nz;
  const int h = ny * nz;
  w.iterations = 0;
  if (nx < 1 || ny < 1 || nz < 1 || n > static_cast<int>(w.rows.size()) ||
      static_cast<std::size_t>(n + 2 * h) > w.x.size())
    return false;

  gather_rows(w, nx, ny, nz);
  const System sys{w.rows.data(), n, nz, h};
  if (!factor_incompletely(sys, w.inverse_pivot.data())) return false;
  if (!iterate(sys, w)) return false;

  const double* const x = w.x.data() + h;
  real* const mx = w.MX.v.data();
  for_each_unknown(w, nx, ny, nz, [&](int m, int b) { mx[b] = to_real(x[m]); });
  return true;
}

void solve_transport_system(Domain& s, int nx, int ny, int nz) {
  TransportArrays& w = s.transport_arrays;
  if (ny * nz > kDirectMaxHalfBand) {
    if (solve_iterative_system(s, nx, ny, nz)) return;
    ++w.band_fallbacks;
  }
  solve_banded_system(s, nx, ny, nz);
}

}  // namespace quelm::inline QUELM_PRECISION_NS
