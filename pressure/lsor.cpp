// Line successive over-relaxation of the pressure equation: x lines solved exactly on grids of
// one row and at most two layers, x-z slices solved exactly on the others.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "pressure/pressure.h"

namespace quelm::inline QUELM_PRECISION_NS {
namespace {
constexpr int kLine = kMaxNX;  // one x-line of blocks
}  // namespace

int factor_tridiagonal(int n, const real* a, const real* d, const real* c, real* w, real* q) {
  // A zero pivot is reported before it would divide.
  w[0] = d[0];
  if (w[0] == real(0.0)) return 1;
  for (int i = 0; i < n - 1; ++i) {
    q[i] = to_real(double(c[i]) / double(w[i]));
    w[i + 1] = to_real(double(d[i + 1]) - double(a[i + 1]) * double(q[i]));
    if (w[i + 1] == real(0.0)) return i + 2;
  }
  return 0;
}

void solve_factored_tridiagonal(int n, const real* a, const real* w, const real* q, const real* r,
                                real* x) {
  real g[kLine];
  // w[0] is the first diagonal itself.
  g[0] = to_real(double(r[0]) / double(w[0]));
  for (int i = 1; i < n; ++i)
    g[i] = to_real((double(r[i]) - double(a[i]) * double(g[i - 1])) / double(w[i]));
  x[n - 1] = g[n - 1];
  for (int i = n - 2; i >= 0; --i) x[i] = to_real(double(g[i]) - double(q[i]) * double(x[i + 1]));
}

namespace {

// Re-estimates OMEGA from the observed convergence ratio THETA of the iteration's DMAX. A
// previous DMAX of zero gives no ratio, and a zero ratio gives no spectral radius: both are
// skipped.
void reestimate_omega(Domain& s, real dmax, real dmax_prev, real theta_prev, real& theta,
                      real& rho1) {
  if (s.TOL1 == 0 || dmax_prev == 0) return;
  theta = to_real(double(dmax) / double(dmax_prev));
  if (theta != 0 && std::fabs(double(theta) - double(theta_prev)) <= double(s.TOL1)) {
    const double om = s.OMEGA, th = theta;
    rho1 = to_real(((om - 1.0 + th) * (th + (om - 1.0))) / ((om * om) * th));
    if (rho1 < 1) s.OMEGA = to_real(2.0 / (std::sqrt(1.0 - double(rho1)) + 1.0));
  }
}

// Largest residual of the seven-point equations at the pressures in P, divided by the block's
// diagonal: the pressure change (psi) that would make each block's own equation exact.
real pressure_residual(const Domain& s) {
  const BlockShape sh = s.shape;
  double largest = 0;
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) {
        const long c = sh.index(i, j, k);
        double r = double(s.B[c]) - double(s.E[c]) * double(s.P[c]);
        if (i > 1) r -= double(s.AW[c]) * double(s.P[c - 1]);
        if (i < s.NX) r -= double(s.AE[c]) * double(s.P[c + 1]);
        if (j > 1) r -= double(s.AS[c]) * double(s.P[c - sh.ni]);
        if (j < s.NY) r -= double(s.AN[c]) * double(s.P[c + sh.ni]);
        if (k > 1) r -= double(s.AT[c]) * double(s.P[c - sh.nij]);
        if (k < s.NZ) r -= double(s.AB[c]) * double(s.P[c + sh.nij]);
        const double change = std::fabs(s.E[c] != 0 ? r / double(s.E[c]) : r);
        if (change > largest) largest = change;
      }
  return to_real(largest);
}

// The new pressure of a block from its old one and the line's or slice's solution x: weight
// w = 1 - OMEGA on the old, OMEGA on x; DMAX is the largest change of the iteration.
inline void relax(real& p, real w, double omega, double x, real& dmax) {
  const real pold = p;
  const real pl = to_real(double(pold) * double(w) + omega * x);
  p = pl;
  const real change = to_real(std::fabs(double(pl) - double(pold)));
  if (change > dmax) dmax = change;
}

// The iterations of the over-relaxation, line or slice: each calls sweep(iter, w, dmax), which
// solves and relaxes every line or slice; the solve stops at MITR, or once DMAX is within TOL.
// An exact sweep (one slice that is the whole grid) ends the solve after its iteration, with
// DMAX the largest residual of the equations and no convergence ratio.
template <typename Sweep>
LsorOutcome over_relax(Domain& s, bool exact, Sweep sweep) {
  int iter = 0;
  real dmax = 1, rho1 = 0, theta = 0;
  for (;;) {
    const real w = to_real(1.0 - double(s.OMEGA));
    const real dmax_prev = dmax;
    const real theta_prev = theta;
    if (iter >= s.MITR) return {iter, dmax, theta, rho1, false};
    ++iter;
    dmax = 0;
    sweep(iter, w, dmax);
    if (exact) return {iter, pressure_residual(s), 0, 0, true};
    reestimate_omega(s, dmax, dmax_prev, theta_prev, theta, rho1);
    if (dmax <= s.TOL) return {iter, dmax, theta, rho1, true};
  }
}

LsorOutcome solve_by_lines(Domain& s, int n) {
  real rhs[kLine], x[kLine];
  // Every block array shares the state's shape: an x line's blocks lie at consecutive indices,
  // so the line's coefficients are read in place from its first block's index.
  const BlockShape sh = s.shape;
  return over_relax(s, false, [&](int iter, real w, real& dmax) {
    for (int k = 1; k <= s.NZ; ++k) {
      for (int j = 1; j <= s.NY; ++j) {
        // Neighbouring lines outside the grid are replaced by the line itself; their
        // coefficients are zero.
        const int jm = j > 1 ? j - 1 : 1, jp = j < s.NY ? j + 1 : s.NY;
        const int km = k > 1 ? k - 1 : 1, kp = k < s.NZ ? k + 1 : s.NZ;
        const long c0 = sh.index(1, j, k);
        const long south = sh.index(1, jm, k) - c0, north = sh.index(1, jp, k) - c0;
        const long top = sh.index(1, j, km) - c0, bottom = sh.index(1, j, kp) - c0;
        const real* const p = s.P.v.data() + c0;
        const real* const sub = s.AW.v.data() + c0;
        for (int l = 0; l < s.NX; ++l) {
          const long c = c0 + l;
          rhs[l] = s.B[c];
          if (s.NY != 1)
            rhs[l] = to_real(double(rhs[l]) - double(p[l + south]) * double(s.AS[c]) -
                             double(p[l + north]) * double(s.AN[c]));
          if (s.NZ != 1)
            rhs[l] = to_real(double(rhs[l]) - double(s.AT[c]) * double(p[l + top]) -
                             double(p[l + bottom]) * double(s.AB[c]));
        }
        // The line's elimination is formed once per solve, on the first iteration.
        real* const lw = s.pressure_arrays.line_w.data() + c0;
        real* const lq = s.pressure_arrays.line_q.data() + c0;
        if (iter == 1) {
          const int pivot =
              factor_tridiagonal(s.NX, sub, s.E.v.data() + c0, s.AE.v.data() + c0, lw, lq);
          if (pivot != 0)
            throw RunError(
                "step " + std::to_string(n) + ": zero pivot in the pressure line solve at block (" +
                std::to_string(pivot) + "," + std::to_string(j) + "," + std::to_string(k) + ")");
        }
        solve_factored_tridiagonal(s.NX, sub, lw, lq, rhs, x);
        real* const pnew = s.P.v.data() + c0;
        const double omega = s.OMEGA;
        for (int l = 0; l < s.NX; ++l) relax(pnew[l], w, omega, double(x[l]), dmax);
      }
    }
  });
}

// Band elimination without pivoting of the slice whose rows start at `band` (see
// PressureArrays::slice_band) for row J of the grid. Returns 0, or the 1-based slice row of the
// first zero pivot.
int factor_slice(const Domain& s, int j, double* band) {
  const int nx = s.NX, nz = s.NZ, h = nz, width = 2 * h + 1, rows = nx * nz;
  const BlockShape sh = s.shape;
  std::fill(band, band + std::size_t(rows) * std::size_t(width), 0.0);
  for (int i = 1; i <= nx; ++i)
    for (int k = 1; k <= nz; ++k) {
      const long c = sh.index(i, j, k);
      double* const a = band + std::size_t((i - 1) * nz + k - 1) * std::size_t(width) + h;
      a[0] = s.E[c];
      if (k > 1) a[-1] = s.AT[c];
      if (k < nz) a[1] = s.AB[c];
      if (i > 1) a[-h] = s.AW[c];
      if (i < nx) a[h] = s.AE[c];
    }
  // a_r[d] is the entry of row r in column r + d.
  for (int r = 0; r < rows; ++r) {
    double* const ar = band + std::size_t(r) * std::size_t(width) + h;
    if (ar[0] == 0.0) return r + 1;
    const double inv = 1.0 / ar[0];
    ar[0] = inv;
    const int last = std::min(rows - 1, r + h);
    for (int q = r + 1; q <= last; ++q) {
      double* const aq = band + std::size_t(q) * std::size_t(width) + h;
      const double l = aq[r - q] * inv;
      aq[r - q] = l;
      double* const dst = aq + (r + 1 - q);
      const double* const src = ar + 1;
      const int count = last - r;
      int t = 0;
      // Four at a time, every entry read before any is written: the compiler pairs them in
      // vector operations whatever the rows' addresses.
      for (; t + 3 < count; t += 4) {
        const double u0 = dst[t] - l * src[t], u1 = dst[t + 1] - l * src[t + 1];
        const double u2 = dst[t + 2] - l * src[t + 2], u3 = dst[t + 3] - l * src[t + 3];
        dst[t] = u0;
        dst[t + 1] = u1;
        dst[t + 2] = u2;
        dst[t + 3] = u3;
      }
      for (; t < count; ++t) dst[t] -= l * src[t];
    }
  }
  return 0;
}

// The substitutions of a factored slice: x holds the right-hand side on entry, the solution on
// return. Instantiated with the half-width fixed (kH > 0) for the thin grids, whose short inner
// loops are then unrolled, and with kH = 0 for any h.
template <int kH>
void substitute_slice(int rows, int h_any, const double* band, double* x) {
  const int h = kH > 0 ? kH : h_any;
  const std::size_t width = 2 * std::size_t(h) + 1;
  const int head = std::min(h, rows);
  // Forward: the first h rows reach back to row 0 only, the others h rows.
  for (int r = 1; r < head; ++r) {
    const double* const ar = band + std::size_t(r) * width + h;
    double v = x[r];
    for (int d = -r; d < 0; ++d) v -= ar[d] * x[r + d];
    x[r] = v;
  }
  for (int r = head; r < rows; ++r) {
    const double* const ar = band + std::size_t(r) * width;
    const double* const xr = x + (r - h);
    double v = x[r];
    for (int d = 0; d < h; ++d) v -= ar[d] * xr[d];
    x[r] = v;
  }
  // Backward: the last h rows reach forward to the last row only.
  for (int r = rows - 1; r >= rows - head; --r) {
    const double* const ar = band + std::size_t(r) * width + h;
    double v = x[r];
    for (int d = 1; d < rows - r; ++d) v -= ar[d] * x[r + d];
    x[r] = v * ar[0];
  }
  for (int r = rows - head - 1; r >= 0; --r) {
    const double* const ar = band + std::size_t(r) * width + h;
    double v = x[r];
    for (int d = 1; d <= h; ++d) v -= ar[d] * x[r + d];
    x[r] = v * ar[0];
  }
}

// Block over-relaxation by x-z slices: each slice is solved exactly, with the slices J-1 and
// J+1 on its right-hand side, and relaxed with OMEGA. The slices form a block-tridiagonal
// system in J, so the convergence ratio relates to OMEGA as for the x lines, and OMEGA is
// re-estimated by the same rule. With one row the slice is the whole grid: its solution is
// taken as it is after one iteration, with THETA and RHO1 left at zero, OMEGA unused, and DMAX
// the largest residual of the equations at the new pressures.
LsorOutcome solve_by_slices(Domain& s, int n) {
  const int nx = s.NX, ny = s.NY, nz = s.NZ, h = nz, rows = nx * nz;
  const std::size_t slice = std::size_t(rows) * std::size_t(2 * h + 1);
  if (s.pressure_arrays.slice_band.size() < slice * std::size_t(ny) ||
      s.pressure_arrays.slice_x.size() < std::size_t(rows))
    throw std::logic_error("solve_pressure_lsor: slice store not sized for the grid");
  const BlockShape sh = s.shape;
  double* const x = s.pressure_arrays.slice_x.data();
  constexpr void (*kSubstitutions[])(int, int, const double*, double*) = {
      substitute_slice<0>, substitute_slice<1>, substitute_slice<2>, substitute_slice<3>,
      substitute_slice<4>};
  const auto substitute = kSubstitutions[h < 5 ? h : 0];
  return over_relax(s, ny == 1, [&](int iter, real w, real& dmax) {
    for (int j = 1; j <= ny; ++j) {
      double* const band = s.pressure_arrays.slice_band.data() + std::size_t(j - 1) * slice;
      if (iter == 1) {
        const int pivot = factor_slice(s, j, band);
        if (pivot != 0)
          throw RunError("step " + std::to_string(n) +
                         ": zero pivot in the pressure slice solve at block (" +
                         std::to_string((pivot - 1) / nz + 1) + "," + std::to_string(j) + "," +
                         std::to_string((pivot - 1) % nz + 1) + ")");
      }
      // The slice's blocks of layer K lie at consecutive indices from (1,J,K); the rows beside
      // the grid are replaced by the slice itself, where AS or AN is zero.
      const long south = j > 1 ? -sh.ni : 0, north = j < ny ? sh.ni : 0;
      for (int k = 0; k < nz; ++k) {
        const long c0 = sh.index(1, j, k + 1);
        const real *const b = s.B.v.data() + c0, *const p = s.P.v.data() + c0;
        const real *const as = s.AS.v.data() + c0, *const an = s.AN.v.data() + c0;
        double* const xk = x + k;
        for (int i = 0; i < nx; ++i)
          xk[i * nz] = double(b[i]) - double(p[i + south]) * double(as[i]) -
                       double(p[i + north]) * double(an[i]);
      }
      substitute(rows, h, band, x);
      const double omega = s.OMEGA;
      for (int k = 0; k < nz; ++k) {
        real* const p = s.P.v.data() + sh.index(1, j, k + 1);
        const double* const xk = x + k;
        if (ny == 1) {
          for (int i = 0; i < nx; ++i) p[i] = to_real(xk[i * nz]);
          continue;
        }
        for (int i = 0; i < nx; ++i) relax(p[i], w, omega, xk[i * nz], dmax);
      }
    }
  });
}

}  // namespace

LsorOutcome solve_pressure_lsor(Domain& s, int n) {
  return solved_by_slices(s.NY, s.NZ) ? solve_by_slices(s, n) : solve_by_lines(s, n);
}

void write_lsor_message(const Domain& s, const LsorOutcome& outcome, int n,
                        recordio::OutputUnit& report) {
  if (!outcome.converged) {
    // clang-format off
    report.write(QFMT("(T15,'CONVERGENCE(LSOR)  WAS NOT REACHED IN ',I5,' ITERATIONS',/,T15,'TOL = ',F10.7,10X,'DMAX = ',F15.7)"),
                 outcome.iterations, s.TOL, outcome.dmax);
    // clang-format on
    return;
  }
  // An interval of zero leaves the next message step at zero, which no step number matches.
  if (s.listings.lsor_interval == 0 || n != s.listings.next_lsor) return;
  // clang-format off
  report.write(QFMT("(T5,'CONVERGENCE(LSOR)  HAS BEEN REACHED AFTER ',I3,' ITERATIONS',5X,'OMEGA = ',F6.3,/,T5,'DMAX = ',F10.6,5X,'THETA = ',F10.6,5X,'RHO1 = ',F10.6,/)"),
               outcome.iterations, s.OMEGA, outcome.dmax, outcome.theta, outcome.rho1);
  // clang-format on
}

}  // namespace quelm::inline QUELM_PRECISION_NS
