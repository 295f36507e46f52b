// Nutrient and microbe transport in the water phase: Crank-Nicolson in time, centred in space,
// one-sided at the ends of each x line (the wells' ends), closed at the outer faces of y and z
// lines of three or more blocks, with Monod growth, decay, clogging, nutrient
// consumption, release of retained microbes and the well terms; one banded solve per component.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "microbial/microbial.h"
#include "microbial/transport_books.h"
#include "recordio/run_error.h"

namespace quelm::inline QUELM_PRECISION_NS {

namespace {

[[noreturn]] void throw_block_fault(const Domain& s, const char* what, int i, int j, int k) {
  char text[160];
  std::snprintf(text, sizeof text, "step %d: %s in block (%d,%d,%d) in the microbial transport",
                s.N, what, i, j, k);
  throw RunError(text);
}

// Monod growth rate; no growth where there is no nutrient (also when KHALF is 0).
real monod_rate(real cnut, double mumax, double khalf) {
  if (cnut == 0) return 0;
  return static_cast<real>(double(cnut) * mumax / (double(cnut) + khalf));
}

// One direction of a block's stencil: the line length and the block's place on it, whether its
// ends are closed faces, the step factors, the dispersion coefficient, the neighbour
// coefficients it fills, and the start-of-step concentration t blocks along the line (0 beyond
// the line's ends).
struct Axis {
  int n;
  int pos;
  bool closed;
  real r;
  real a;
  real d;
  real* lo;
  real* hi;
  long step;  // index step to the next block along the line
};

}  // namespace

void build_transport_equations(Domain& s, int component) {
  TransportArrays& w = s.transport_arrays;
  const bool microbe = component == 2;
  const int base = (component - 1) * s.NZ;  // layer offset of the component in C
  const double dt = s.DELT;

  // Each block's index is formed once and serves every array (all share the state's shape);
  // the component's concentration lies base layers further on in C, the microbe's NZ layers.
  const BlockShape sh = s.shape;
  const long sj = sh.ni, sk = sh.nij;  // index steps to the next row and the next layer
  const long component_offset = base * sk, microbe_offset = s.NZ * sk;
  // The microbe's build takes the dispersion terms the nutrient's build of this step formed:
  // they depend on the water velocity, porosity, saturation and step alone.
  const bool reuse = microbe && w.dispersion_ready;
  w.dispersion_ready = false;
  // The run's constants, read once (the loop's stores could change them, as far as the compiler
  // can tell).
  const double mumax = s.MUMAX, khalf = s.KHALF, chemo = s.CHEMO, tumble = s.TUMBLE;
  const double alphal = s.ALPHAL, alphat = s.ALPHAT, kdecay = s.KDECAY, kclog = s.KCLOG;
  const double rhomic = s.RHOMIC, yield = s.YIELD, declexp = s.DECLEXP, kdeclog = s.KDECLOG;
  const double phithr = s.PHITHR;
  const real disp_x = s.DISP(1, component), disp_y = s.DISP(2, component);
  const real disp_z = s.DISP(3, component);

  for (int k = 1; k <= s.NZ; ++k) {
    for (int j = 1; j <= s.NY; ++j) {
      long c = sh.index(1, j, k);
      for (int i = 1; i <= s.NX; ++i, ++c) {
        const long cc = c + component_offset;
        // The nutrient's build of this step has checked the same porosities and saturations.
        if (!reuse && !(s.PHIO[c] > 0))
          throw_block_fault(s, "porosity PHIO not above zero", i, j, k);
        const real phi = s.PHIO[c] - s.PHIRED[c];
        const real sw = s.SW[c];
        if (!reuse && double(phi) * double(sw) == 0.0) {
          throw_block_fault(s, "zero water-filled porosity", i, j, k);
        }
        const real cnut = s.C[c];
        const real mu = monod_rate(cnut, mumax, khalf);
        const real vwx = s.VWX[c], vwy = s.VWY[c], vwz = s.VWZ[c];
        const real dx = s.DX[c], dy = s.DY[c], dz = s.DZ[c];

        // Advection: the water flux, and for the microbe the chemotactic drift up the nutrient
        // gradient where there is nutrient.
        real ux = vwx, uy = vwy, uz = vwz;
        if (microbe && cnut > 0) {
          auto gradient = [&](int n, int pos, real width, long step) -> real {
            if (n == 1) return 0;
            auto cn = [&](int t) { return double(s.C[c + t * step]); };
            if (pos == 1) return static_cast<real>((cn(1) - cn(0)) / double(width));
            if (pos == n) return static_cast<real>((cn(0) - cn(-1)) / double(width));
            return static_cast<real>((cn(1) - cn(-1)) / double(width) / 2.0);
          };
          const real gx = gradient(s.NX, i, dx, 1);
          const real gy = gradient(s.NY, j, dy, sj);
          const real gz = gradient(s.NZ, k, dz, sk);
          ux = static_cast<real>(double(vwx) + chemo * double(gx) / double(cnut));
          uy = static_cast<real>(double(vwy) + chemo * double(gy) / double(cnut));
          uz = static_cast<real>(double(vwz) + chemo * double(gz) / double(cnut));
        }

        auto step_r = [&](real width) {
          return static_cast<real>(dt / double(width) / double(width) / 2.0);
        };
        auto step_a = [&](real u, real width) {
          return static_cast<real>(dt * double(u) / double(width) / 4.0 / double(phi) / double(sw));
        };
        // Dispersion: molecular input values plus mechanical dispersion of the water velocity
        // (chemotaxis excluded), scaled by the as-read porosity.
        BlockDispersion& bd = w.dispersion[c];
        if (!reuse) {
          bd.rx = step_r(dx);
          bd.ry = step_r(dy);
          bd.rz = step_r(dz);
          const double x2 = double(vwx) * vwx, y2 = double(vwy) * vwy, z2 = double(vwz) * vwz;
          const real wv = static_cast<real>(w.speed_memo[c](z2 + y2 + x2, 0.5));
          const real q = static_cast<real>(double(wv) * double(s.PHIO[c]) * double(sw));
          bd.q = q;
          if (q != real(0.0)) {
            const double al = alphal, at = alphat;
            bd.mx = (at * (z2 + y2) + al * x2) / double(q);
            bd.my = (at * (z2 + x2) + al * y2) / double(q);
            bd.mz = (at * (y2 + x2) + al * z2) / double(q);
            bd.dxy = static_cast<real>(std::fabs(double(vwy) * vwx) * (al - at) / q);
            bd.dxz = static_cast<real>(std::fabs(double(vwz) * vwx) * (al - at) / q);
            bd.dyz = static_cast<real>(std::fabs(double(vwy) * vwz) * (al - at) / q);
          }
        }
        const real rx = bd.rx, ax = step_a(ux, dx);
        const real ry = bd.ry, ay = step_a(uy, dy);
        const real rz = bd.rz, az = step_a(uz, dz);
        real ddx = disp_x, ddy = disp_y, ddz = disp_z;
        if (bd.q != real(0.0)) {
          ddx = static_cast<real>(double(ddx) + bd.mx);
          ddy = static_cast<real>(double(ddy) + bd.my);
          ddz = static_cast<real>(double(ddz) + bd.mz);
          ddx = static_cast<real>(double(ddx) + bd.dxz + bd.dxy);
          ddy = static_cast<real>(double(ddy) + bd.dyz + bd.dxy);
          ddz = static_cast<real>(double(ddz) + bd.dyz + bd.dxz);
        }
        if (microbe) {
          ddx = static_cast<real>(double(ddx) + tumble);
          ddy = static_cast<real>(double(ddy) + tumble);
          ddz = static_cast<real>(double(ddz) + tumble);
        }

        real& mw = w.MW[c];
        real& me = w.ME[c];
        real& ms = w.MS[c];
        real& mn = w.MN[c];
        real& mt = w.MT[c];
        real& mb = w.MB[c];
        real& md = w.MD[c];
        real& mr = w.MR[c];
        mw = me = ms = mn = mt = mb = 0;
        md = -1;
        mr = 0;

        // The top, bottom and sides of the grid are closed: a y or z line of three or more
        // blocks has no flux across its outer faces. The x ends keep their one-sided terms, and
        // so do a y line of two blocks and the two-layer vertical terms.
        Axis axes[3] = {{s.NX, i, false, rx, ax, ddx, &mw, &me, 1},
                        {s.NY, j, s.NY >= 3, ry, ay, ddy, &ms, &mn, sj},
                        {s.NZ, k, s.NZ >= 3, rz, az, ddz, &mt, &mb, sk}};
        // Start-of-step concentration of this component t blocks along the line; a second
        // block inward that does not exist (a line of two blocks) counts as zero.
        auto along = [&](const Axis& d, int t) -> double {
          if (d.pos + t < 1 || d.pos + t > d.n) return 0.0;
          return s.C[cc + t * d.step];
        };
        // The next block along the line, which the branches below use only where it exists.
        auto next = [&](const Axis& d, int t) -> double { return s.C[cc + t * d.step]; };
        auto put = [](real& target, double value) { target = static_cast<real>(value); };

        // Interior terms: x, y, z.
#pragma GCC unroll 3
        for (const Axis& d : axes) {
          if (d.pos <= 1 || d.pos >= d.n) {
            if (!d.closed) continue;
            // An end block of a closed line takes its terms from its inner face alone: the
            // dispersion across it, and advection only where the water arrives through it
            // (taken upstream, from the inner neighbour); water leaving through it enters the
            // block across the other directions' faces, so it brings nothing along this line.
            // A uniform concentration stays uniform and no outer face carries material.
            const bool first = d.pos == 1;
            const double arriving =
                first ? (d.a < real(0.0) ? -2.0 * d.a : 0.0) : (d.a > real(0.0) ? 2.0 * d.a : 0.0);
            const double g = double(d.r) * double(d.d) + arriving;
            real& inner = first ? *d.hi : *d.lo;
            put(inner, g);
            put(md, double(md) - g);
            put(mr, double(mr) - next(d, first ? 1 : -1) * double(inner));
            continue;
          }
          const double rd = double(d.r) * double(d.d);
          put(*d.lo, rd + d.a);
          put(*d.hi, rd - d.a);
          put(md, double(md) - 2.0 * d.r * double(d.d));
          put(mr, double(mr) - next(d, -1) * double(*d.lo) - next(d, 1) * double(*d.hi));
        }
        // First ends: x, y, z. Dispersion uses the one-sided second difference over the end
        // block and the next two inward (the farther one explicit with full weight); at an
        // inflow end advection sees zero concentration outside, at an outflow end it acts
        // through the next block inward.
#pragma GCC unroll 3
        for (const Axis& d : axes) {
          if (d.pos != 1 || d.n <= 1 || d.closed) continue;
          const double r2d = 2.0 * d.r * double(d.d);
          if (&d == &axes[2] && d.n == 2) {
            put(md, double(md) - 2.0 * double(d.a));  // two layers: vertical advection only
            continue;
          }
          *d.lo = 0;
          if (d.a >= 0) {
            put(*d.hi, -2.0 * d.r * double(d.d));
            put(md, double(md) + double(d.r) * double(d.d) - 2.0 * double(d.a));
            put(mr, double(mr) + r2d * next(d, 1) - r2d * along(d, 2));
          } else {
            put(*d.hi, -2.0 * double(d.a) - 2.0 * d.r * double(d.d));
            put(md, double(md) + double(d.r) * double(d.d));
            put(mr, double(mr) + 2.0 * (double(d.r) * double(d.d) + double(d.a)) * next(d, 1) -
                        r2d * along(d, 2));
          }
        }
        // Last ends: x, y, z.
#pragma GCC unroll 3
        for (const Axis& d : axes) {
          if (d.pos != d.n || d.n <= 1 || d.closed) continue;
          const double r2d = 2.0 * d.r * double(d.d);
          if (&d == &axes[2] && d.n == 2) {
            // Two layers: the lower layer takes the upper layer's material (either sign of az).
            put(*d.lo, 2.0 * double(d.a));
            put(mr, double(mr) - 2.0 * double(d.a) * next(d, -1));
            continue;
          }
          *d.hi = 0;
          if (d.a >= 0) {
            put(*d.lo, 2.0 * double(d.a) - 2.0 * d.r * double(d.d));
            put(md, double(md) + double(d.r) * double(d.d));
            put(mr, double(mr) + 2.0 * (double(d.r) * double(d.d) - double(d.a)) * next(d, -1) -
                        r2d * along(d, -2));
          } else {
            put(*d.lo, -2.0 * d.r * double(d.d));
            put(md, double(md) + double(d.r) * double(d.d) + 2.0 * double(d.a));
            put(mr, double(mr) + r2d * next(d, -1) - r2d * along(d, -2));
          }
        }

        // Growth, decay and clogging of the suspended microbes, time-centred.
        if (microbe) {
          put(md, double(md) + (double(mu) - kdecay - kclog) * dt * 0.5);
        }
        const double c0 = s.C[cc];
        put(mr, double(mr) - (double(md) + 2.0) * c0);

        if (!microbe) {
          // Consumption by the suspended and the retained microbes of the start of the step.
          const double retained = double(s.PHIRED[c]) * rhomic / double(phi) / double(sw);
          put(mr, double(mr) +
                      ((retained + double(s.C[c + microbe_offset])) * double(mu) * dt) / yield);
        } else if (s.PHIRED[c] != 0) {
          // Release of retained microbes above the declogging threshold.
          const double ratio = double(s.PHIRED[c]) / double(s.PHIO[c]);
          const real f =
              static_cast<real>(std::min(w.release_memo[c](ratio, declexp) * kdeclog * dt, 1.0));
          const real e = static_cast<real>(std::max(double(s.PHIRED[c]) - phithr, 0.0));
          put(mr, double(mr) - rhomic * double(f) * double(e) / double(phi) / double(sw));
        }

        // Wells: production removes the block's start-of-step concentration, injection brings
        // the well's injected concentration, both at the rate QWB / (VB phi Sw).
        const real qwb = s.QWB[c];
        if (qwb != 0) {
          const real vb = static_cast<real>(double(dy) * double(dx) * double(dz));
          const double rate = double(qwb) / double(vb) / double(phi) / double(sw);
          double cin = c0;
          if (qwb < 0) {
            const int well = s.BLKWELL[c];
            if (well < 1 || well > kMaxWells) {
              throw_block_fault(s, "water injection without a completed well", i, j, k);
            }
            cin = s.CINJ(well, component);
          }
          put(mr, double(mr) + rate * cin * dt);
        }
      }
    }
  }
  w.dispersion_ready = !microbe;
}

void advance_microbial_system(Domain& s) {
  TransportArrays& w = s.transport_arrays;
  for (int component = 1; component <= kComponents; ++component) {
    build_transport_equations(s, component);
    solve_transport_system(s, s.NX, s.NY, s.NZ);
    tally_transport_books(s, component);  // the equations' books, before the cut to zero
    // Negative concentrations from the solve are cut to zero before the next component sees
    // them.
    const int base = (component - 1) * s.NZ;
    const long offset = base * s.shape.nij;
    for (int k = 1; k <= s.NZ; ++k) {
      for (int j = 1; j <= s.NY; ++j) {
        const long c0 = s.shape.index(1, j, k);
        for (long c = c0; c < c0 + s.NX; ++c) {
          const real x = w.MX[c];
          s.C[c + offset] = x < 0 ? 0 : x;
        }
      }
    }
  }
  update_clogging(s);
}

}  // namespace quelm::inline QUELM_PRECISION_NS
