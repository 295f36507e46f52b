// Iterative solve of the seven-point transport equations for grids of many rows or layers,
// where the band elimination's work of order (NY NZ)^2 per unknown dominates the step: GMRES
// restarted every kKrylovRestart iterations, preconditioned on the right by the incomplete
// factorisation that keeps the stencil (only the pivots change), in double, on the same system
// and in the same numbering as the band. GMRES cannot break down short of a singular system,
// where BiCGSTAB's recurrences broke down or stalled on the chemotaxis of 3-D grids.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>

#include "microbial/microbial.h"

namespace quelm::inline QUELM_PRECISION_NS {

namespace {

// Normwise backward error at which the iteration stops, the same in both precisions of the
// reals: the true residual |b - A x| within 64 units of a double's last place of |A| |x| + |b|
// (largest row sum of |A|, largest |x|, largest |b|). The products that form the residual err by
// up to seven units of |A| |x|, so a double reaches it; the solution's relative error is below
// the condition number times 1.4e-14, far below a float's rounding, so a float solution is the
// exact one rounded.
constexpr double kBackwardError = 64 * DBL_EPSILON;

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
// builder). Returns the largest row sum of |A|.
double gather_rows(TransportArrays& w, int nx, int ny, int nz) {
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
  double largest = 0;
  for (int m = 0; m < n; ++m) {
    const SevenPointRow& a = w.rows[m];
    largest = std::max(largest, std::fabs(a.w) + std::fabs(a.s) + std::fabs(a.t) + std::fabs(a.d) +
                                    std::fabs(a.b) + std::fabs(a.n) + std::fabs(a.e));
  }
  return largest;
}

double largest_magnitude(int n, const double* x) {
  double largest = 0;
  for (int i = 0; i < n; ++i) largest = std::max(largest, std::fabs(x[i]));
  return largest;
}

// r = b - A x; returns |r| (largest) and sets rr to r . r.
double true_residual(const System& m, const double* rhs, const double* x, double* r, double* t,
                     double& rr) {
  multiply(m, x, t);
  rr = 0;
  for (int i = 0; i < m.n; ++i) {
    r[i] = rhs[i] - t[i];
    rr += r[i] * r[i];
  }
  return largest_magnitude(m.n, r);
}

// Restarted GMRES preconditioned on the right by the incomplete factors, from x = 0, into the
// work area's x. Each cycle builds an orthonormal basis of up to kKrylovRestart vectors by
// classical Gram-Schmidt applied twice (as accurate as the modified process, with one pass
// over the basis rows for all its products), keeps the least-squares problem triangular by
// Givens rotations, and ends on the true residual. False when the system proves singular, a
// value is not finite, a cycle does not take a tenth off the true residual (the round-off of
// the products is met) or the iteration limit is reached.
bool iterate(const System& sys, TransportArrays& w, double norm_a) {
  constexpr int m = kKrylovRestart;
  const int n = sys.n, h = sys.h;
  double* const x = w.x.data() + h;
  double* const phat = w.phat.data() + h;
  // The margins read as absent neighbours stay zero, whatever a solve of another grid left.
  for (double* a : {x, phat})
    for (int i = n; i < n + h; ++i) a[i] = 0;
  double *const r = w.r.data(), *const v = w.v.data(), *const t = w.t.data();
  KrylovRow* const basis = w.basis.data();
  const double* const rhs = w.rhs.data();
  const double bnorm = largest_magnitude(n, rhs);
  if (!std::isfinite(bnorm) || !std::isfinite(norm_a)) return false;

  for (int i = 0; i < n; ++i) x[i] = 0, r[i] = rhs[i];
  double rr = dot(n, r, r);
  double rnorm = bnorm, xnorm = 0;
  double hess[m + 1][m] = {}, cs[m] = {}, sn[m] = {}, g[m + 1] = {}, y[m] = {};
  while (!(rnorm <= kBackwardError * (norm_a * xnorm + bnorm))) {
    if (w.iterations >= w.iteration_limit) return false;
    // The 2-norm that the cycle reduces, against the target of the last x's size.
    const double target = kBackwardError * (norm_a * xnorm + bnorm);
    const double beta = std::sqrt(rr);
    for (int i = 0; i < n; ++i) basis[i][0] = r[i] / beta;
    std::fill(g, g + m + 1, 0.0);
    g[0] = beta;
    int k = 0;
    while (k < m && w.iterations < w.iteration_limit) {
      ++w.iterations;
      for (int i = 0; i < n; ++i) v[i] = basis[i][k];
      precondition(sys, w.inverse_pivot.data(), v, phat);
      multiply(sys, phat, v);
      for (int j = 0; j <= k; ++j) hess[j][k] = 0;
      for (int pass = 0; pass < 2; ++pass) {
        double c[m + 1] = {};
        for (int i = 0; i < n; ++i)
          for (int j = 0; j <= k; ++j) c[j] += basis[i][j] * v[i];
        for (int i = 0; i < n; ++i) {
          double sum = 0;
          for (int j = 0; j <= k; ++j) sum += c[j] * basis[i][j];
          v[i] -= sum;
        }
        for (int j = 0; j <= k; ++j) hess[j][k] += c[j];
      }
      const double vnorm = std::sqrt(dot(n, v, v));
      if (!std::isfinite(vnorm)) return false;
      hess[k + 1][k] = vnorm;
      for (int j = 0; j < k; ++j) {
        const double a = hess[j][k], b = hess[j + 1][k];
        hess[j][k] = cs[j] * a + sn[j] * b;
        hess[j + 1][k] = -sn[j] * a + cs[j] * b;
      }
      const double a = hess[k][k], b = hess[k + 1][k];
      const double d = std::hypot(a, b);
      if (d == 0 || !std::isfinite(d)) return false;
      cs[k] = a / d;
      sn[k] = b / d;
      hess[k][k] = d;
      hess[k + 1][k] = 0;
      g[k + 1] = -sn[k] * g[k];
      g[k] = cs[k] * g[k];
      ++k;
      // An invariant subspace (vnorm 0) holds the solution.
      if (std::fabs(g[k]) <= target || vnorm == 0) break;
      for (int i = 0; i < n; ++i) basis[i][k] = v[i] / vnorm;
    }
    // x += M^-1 V y with y from the triangular system of the cycle.
    for (int j = k - 1; j >= 0; --j) {
      double sum = g[j];
      for (int l = j + 1; l < k; ++l) sum -= hess[j][l] * y[l];
      y[j] = sum / hess[j][j];
    }
    for (int i = 0; i < n; ++i) {
      double sum = 0;
      for (int j = 0; j < k; ++j) sum += basis[i][j] * y[j];
      v[i] = sum;
    }
    precondition(sys, w.inverse_pivot.data(), v, phat);
    for (int i = 0; i < n; ++i) x[i] += phat[i];
    const double rr_old = rr;
    rnorm = true_residual(sys, rhs, x, r, t, rr);
    xnorm = largest_magnitude(n, x);
    if (!std::isfinite(rnorm) || !std::isfinite(xnorm)) return false;
    // A cycle that does not take a tenth off the true residual has met the round-off of the
    // products (a slow cycle on a badly conditioned system still does).
    if (!(rnorm <= kBackwardError * (norm_a * xnorm + bnorm)) && !(rr <= 0.81 * rr_old))
      return false;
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
      static_cast<std::size_t>(n + 2 * h) > w.x.size() ||
      static_cast<std::size_t>(n) > w.basis.size())
    return false;

  const double norm_a = gather_rows(w, nx, ny, nz);
  const System sys{w.rows.data(), n, nz, h};
  if (!factor_incompletely(sys, w.inverse_pivot.data())) return false;
  if (!iterate(sys, w, norm_a)) return false;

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
