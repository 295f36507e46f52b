// Nutrient and microbe transport in the water phase: Crank-Nicolson in time, centred in space,
// one-sided at the ends of each x line (the wells' ends), closed at the outer faces of y and z
// lines of three or more blocks, with Monod growth, decay, clogging, nutrient
// consumption, release of retained microbes and the well terms; one banded solve per component.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "microbial/kinetics.h"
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

// What one component's build reads of the state once: the component, the grid's index steps
// and the run's constants (the loop's stores could change them in the state, as far as the
// compiler can tell).
struct Build {
  int component;  // 1 nutrient, 2 microbe
  bool microbe;
  long row, layer;             // index steps to the next row and the next layer
  long component_offset;       // from a block's index to its concentration of the component in C
  long microbe_offset;         // from a block's index to its microbe concentration in C
  double dt;                   // day
  double mumax, khalf, chemo;  // Monod growth and chemotaxis
  double kdecay, kclog;        // 1/day, decay and clogging of the suspended microbes
  double rhomic, yield;        // microbe density, cell yield
  double declexp, kdeclog, phithr;  // declogging
  double tumble, alphal, alphat;    // ft2/day tumbling; ft, dispersivities
  real disp_x, disp_y, disp_z;      // ft2/day, the component's input dispersion coefficients
};

Build read_build(const Domain& s, int component) {
  const long layer = s.shape.nij;
  return {.component = component,
          .microbe = component == 2,
          .row = s.shape.ni,
          .layer = layer,
          .component_offset = (component - 1) * s.NZ * layer,
          .microbe_offset = s.NZ * layer,
          .dt = double(s.DELT),
          .mumax = double(s.MUMAX),
          .khalf = double(s.KHALF),
          .chemo = double(s.CHEMO),
          .kdecay = double(s.KDECAY),
          .kclog = double(s.KCLOG),
          .rhomic = double(s.RHOMIC),
          .yield = double(s.YIELD),
          .declexp = double(s.DECLEXP),
          .kdeclog = double(s.KDECLOG),
          .phithr = double(s.PHITHR),
          .tumble = double(s.TUMBLE),
          .alphal = double(s.ALPHAL),
          .alphat = double(s.ALPHAT),
          .disp_x = s.DISP(1, component),
          .disp_y = s.DISP(2, component),
          .disp_z = s.DISP(3, component)};
}

// One block of the build: its place, its index in the state's arrays (c) and that of its
// concentration of the component in C (cc), and the start-of-step values the stages read.
struct Block {
  int i, j, k;
  long c, cc;
  real phi;            // porosity left open, PHIO - PHIRED
  real sw;             // water saturation
  real cnut, mu;       // nutrient concentration and its Monod growth rate
  real conc;           // the component's concentration
  real vwx, vwy, vwz;  // ft/day, water flux
  real dx, dy, dz;     // ft, block widths
};

struct Vector3 {
  real x, y, z;
};

// The block quantities; a block whose porosity or water-filled porosity leaves no room
// for the water ends the run (checked once per step: the microbe's build reads the same values).
Block read_block(const Domain& s, const Build& build, int i, int j, int k, long c, bool check) {
  if (check && !(s.PHIO[c] > 0)) throw_block_fault(s, "porosity PHIO not above zero", i, j, k);
  const real phi = s.PHIO[c] - s.PHIRED[c];
  const real sw = s.SW[c];
  if (check && double(phi) * double(sw) == 0.0) {
    throw_block_fault(s, "zero water-filled porosity", i, j, k);
  }
  const real cnut = s.C[c];
  const long cc = c + build.component_offset;
  return {.i = i,
          .j = j,
          .k = k,
          .c = c,
          .cc = cc,
          .phi = phi,
          .sw = sw,
          .cnut = cnut,
          .mu = monod_rate(cnut, build.mumax, build.khalf),
          .conc = s.C[cc],
          .vwx = s.VWX[c],
          .vwy = s.VWY[c],
          .vwz = s.VWZ[c],
          .dx = s.DX[c],
          .dy = s.DY[c],
          .dz = s.DZ[c]};
}

// The nutrient gradient along one line at the block (one-sided at the line's ends, none on a
// line of one block), from the concentrations t blocks along it.
[[gnu::always_inline]] inline real nutrient_gradient(const Domain& s, long c, int n, int pos,
                                                     real width, long step) {
  if (n == 1) return 0;
  auto cn = [&](int t) { return double(s.C[c + t * step]); };
  if (pos == 1) return to_real((cn(1) - cn(0)) / double(width));
  if (pos == n) return to_real((cn(0) - cn(-1)) / double(width));
  return to_real((cn(1) - cn(-1)) / double(width) / 2.0);
}

// The advection velocity: the water flux, and for the microbe the chemotactic drift up
// the nutrient gradient where there is nutrient.
Vector3 advection_velocity(const Domain& s, const Build& build, const Block& blk) {
  if (!build.microbe || !(blk.cnut > 0)) return {blk.vwx, blk.vwy, blk.vwz};
  const real gx = nutrient_gradient(s, blk.c, s.NX, blk.i, blk.dx, 1);
  const real gy = nutrient_gradient(s, blk.c, s.NY, blk.j, blk.dy, build.row);
  const real gz = nutrient_gradient(s, blk.c, s.NZ, blk.k, blk.dz, build.layer);
  return {to_real(double(blk.vwx) + build.chemo * double(gx) / double(blk.cnut)),
          to_real(double(blk.vwy) + build.chemo * double(gy) / double(blk.cnut)),
          to_real(double(blk.vwz) + build.chemo * double(gz) / double(blk.cnut))};
}

// The advection step factor along a direction of width `width`.
real advection_factor(const Build& build, const Block& blk, real u, real width) {
  return to_real(build.dt * double(u) / double(width) / 4.0 / double(blk.phi) / double(blk.sw));
}

// The step factors and the dispersion as far as they depend on the water alone (formed by the
// nutrient's build, taken again by the microbe's): the dispersion step factors and the mechanical
// dispersion of the water velocity (chemotaxis excluded), scaled by the as-read porosity PHIO.
void form_dispersion(BlockDispersion& bd, PowMemo& speed, const Build& build, const Block& blk,
                     real phio) {
  auto step_r = [&](real width) { return to_real(build.dt / double(width) / double(width) / 2.0); };
  bd.rx = step_r(blk.dx);
  bd.ry = step_r(blk.dy);
  bd.rz = step_r(blk.dz);
  const double vx = double(blk.vwx), vy = double(blk.vwy), vz = double(blk.vwz);
  const double x2 = vx * vx, y2 = vy * vy, z2 = vz * vz;
  const real wv = to_real(speed(z2 + y2 + x2, 0.5));
  const real q = to_real(double(wv) * double(phio) * double(blk.sw));
  bd.q = q;
  if (q != real(0.0)) {
    const double al = build.alphal, at = build.alphat, dq = double(q);
    bd.mx = (at * (z2 + y2) + al * x2) / dq;
    bd.my = (at * (z2 + x2) + al * y2) / dq;
    bd.mz = (at * (y2 + x2) + al * z2) / dq;
    bd.dxy = to_real(std::fabs(vy * vx) * (al - at) / dq);
    bd.dxz = to_real(std::fabs(vz * vx) * (al - at) / dq);
    bd.dyz = to_real(std::fabs(vy * vz) * (al - at) / dq);
  }
}

// The dispersion coefficients Dx, Dy, Dz: the component's input values, the mechanical
// dispersion where the water moves and, for the microbe, the tumbling.
Vector3 dispersion_coefficients(const Build& build, const BlockDispersion& bd) {
  real dx = build.disp_x, dy = build.disp_y, dz = build.disp_z;
  if (bd.q != real(0.0)) {
    dx = to_real(double(dx) + bd.mx);
    dy = to_real(double(dy) + bd.my);
    dz = to_real(double(dz) + bd.mz);
    dx = to_real(double(dx) + double(bd.dxz) + double(bd.dxy));
    dy = to_real(double(dy) + double(bd.dyz) + double(bd.dxy));
    dz = to_real(double(dz) + double(bd.dyz) + double(bd.dxz));
  }
  if (build.microbe) {
    dx = to_real(double(dx) + build.tumble);
    dy = to_real(double(dy) + build.tumble);
    dz = to_real(double(dz) + build.tumble);
  }
  return {dx, dy, dz};
}

// One direction of a block's stencil: the line length and the block's place on it, whether its
// ends are closed faces, the step factors, the dispersion coefficient, the neighbour
// coefficients it fills, and the index step to the next block along the line.
struct Axis {
  int n;
  int pos;
  bool closed;
  real r;
  real a;
  real d;
  real* lo;
  real* hi;
  long step;
};

// The block's equation as the stencil passes fill it: its directions, its diagonal and
// right-hand side, and where its start-of-step concentration lies in C.
struct Stencil {
  Axis axes[3];
  real& md;
  real& mr;
  const Domain& s;
  long cc;
  // Start-of-step concentration t blocks along the line, which the passes read only where the
  // block exists.
  double next(const Axis& d, int t) const { return double(s.C[cc + t * d.step]); }
  // The same, a second block inward that does not exist (a line of two blocks) counting as zero.
  double along(const Axis& d, int t) const {
    if (d.pos + t < 1 || d.pos + t > d.n) return 0.0;
    return double(s.C[cc + t * d.step]);
  }
};

// The interior terms (x, y, z), and the inner faces of the end blocks of closed lines:
// the top, bottom and sides of the grid are closed, so a y or z line of three or more blocks
// has no flux across its outer faces.
void add_interior_terms(Stencil& st) {
  real& md = st.md;
  real& mr = st.mr;
#pragma GCC unroll 3
  for (const Axis& d : st.axes) {
    if (d.pos <= 1 || d.pos >= d.n) {
      if (!d.closed) continue;
      // An end block of a closed line takes its terms from its inner face alone: the dispersion
      // across it, and advection only where the water arrives through it (taken upstream, from
      // the inner neighbour); water leaving through it enters the block across the other
      // directions' faces, so it brings nothing along this line. A uniform concentration stays
      // uniform and no outer face carries material.
      const bool first = d.pos == 1;
      const double a = double(d.a);
      const double arriving =
          first ? (d.a < real(0.0) ? -2.0 * a : 0.0) : (d.a > real(0.0) ? 2.0 * a : 0.0);
      const double g = double(d.r) * double(d.d) + arriving;
      real& inner = first ? *d.hi : *d.lo;
      inner = to_real(g);
      md = to_real(double(md) - g);
      mr = to_real(double(mr) - st.next(d, first ? 1 : -1) * double(inner));
      continue;
    }
    const double rd = double(d.r) * double(d.d);
    *d.lo = to_real(rd + double(d.a));
    *d.hi = to_real(rd - double(d.a));
    md = to_real(double(md) - 2.0 * double(d.r) * double(d.d));
    mr = to_real(double(mr) - st.next(d, -1) * double(*d.lo) - st.next(d, 1) * double(*d.hi));
  }
}

// The terms at the first ends (x, y, z) of the open lines: dispersion uses the one-sided second
// difference over the end block and the next two inward (the farther one explicit with full
// weight); at an inflow end advection sees zero concentration outside, at an outflow end it
// acts through the next block inward.
void add_first_end_terms(Stencil& st) {
  real& md = st.md;
  real& mr = st.mr;
#pragma GCC unroll 3
  for (const Axis& d : st.axes) {
    if (d.pos != 1 || d.n <= 1 || d.closed) continue;
    const double r2d = 2.0 * double(d.r) * double(d.d);
    if (&d == &st.axes[2] && d.n == 2) {
      md = to_real(double(md) - 2.0 * double(d.a));  // two layers: vertical advection only
      continue;
    }
    *d.lo = 0;
    if (d.a >= 0) {
      *d.hi = to_real(-2.0 * double(d.r) * double(d.d));
      md = to_real(double(md) + double(d.r) * double(d.d) - 2.0 * double(d.a));
      mr = to_real(double(mr) + r2d * st.next(d, 1) - r2d * st.along(d, 2));
    } else {
      *d.hi = to_real(-2.0 * double(d.a) - 2.0 * double(d.r) * double(d.d));
      md = to_real(double(md) + double(d.r) * double(d.d));
      mr = to_real(double(mr) + 2.0 * (double(d.r) * double(d.d) + double(d.a)) * st.next(d, 1) -
                   r2d * st.along(d, 2));
    }
  }
}

// The terms at the last ends (x, y, z) of the open lines.
void add_last_end_terms(Stencil& st) {
  real& md = st.md;
  real& mr = st.mr;
#pragma GCC unroll 3
  for (const Axis& d : st.axes) {
    if (d.pos != d.n || d.n <= 1 || d.closed) continue;
    const double r2d = 2.0 * double(d.r) * double(d.d);
    if (&d == &st.axes[2] && d.n == 2) {
      // Two layers: the lower layer takes the upper layer's material (either sign of az).
      *d.lo = to_real(2.0 * double(d.a));
      mr = to_real(double(mr) - 2.0 * double(d.a) * st.next(d, -1));
      continue;
    }
    *d.hi = 0;
    if (d.a >= 0) {
      *d.lo = to_real(2.0 * double(d.a) - 2.0 * double(d.r) * double(d.d));
      md = to_real(double(md) + double(d.r) * double(d.d));
      mr = to_real(double(mr) + 2.0 * (double(d.r) * double(d.d) - double(d.a)) * st.next(d, -1) -
                   r2d * st.along(d, -2));
    } else {
      *d.lo = to_real(-2.0 * double(d.r) * double(d.d));
      md = to_real(double(md) + double(d.r) * double(d.d) + 2.0 * double(d.a));
      mr = to_real(double(mr) + r2d * st.next(d, -1) - r2d * st.along(d, -2));
    }
  }
}

// The stencil: the block's equation started, then the interior terms, the first
// ends and the last ends, in that order (x, y, z within each). The x ends keep their one-sided
// terms, and so do a y line of two blocks and the two-layer vertical terms.
void build_stencil(const Domain& s, TransportArrays& w, const Build& build, const Block& blk,
                   const BlockDispersion& bd, const Vector3& a, const Vector3& d) {
  const long c = blk.c;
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
  Stencil st{{{s.NX, blk.i, false, bd.rx, a.x, d.x, &mw, &me, 1},
              {s.NY, blk.j, s.NY >= 3, bd.ry, a.y, d.y, &ms, &mn, build.row},
              {s.NZ, blk.k, s.NZ >= 3, bd.rz, a.z, d.z, &mt, &mb, build.layer}},
             md,
             mr,
             s,
             blk.cc};
  add_interior_terms(st);
  add_first_end_terms(st);
  add_last_end_terms(st);
}

// The reaction sources: growth, decay and clogging of the suspended microbes on the
// diagonal, time-centred; the start-of-step level of the block's own term; then the nutrient's
// consumption by the suspended and the retained microbes, or the microbe's release from the
// retained microbes above the declogging threshold.
void add_reaction_sources(const Domain& s, PowMemo& release, const Build& build, const Block& blk,
                          real& md, real& mr) {
  if (build.microbe)
    md = to_real(double(md) +
                 (net_growth_rate(blk.mu, build.kdecay) - build.kclog) * build.dt * 0.5);
  mr = to_real(double(mr) - (double(md) + 2.0) * double(blk.conc));
  const real phired = s.PHIRED[blk.c];
  if (!build.microbe) {
    const double retained = double(phired) * build.rhomic / double(blk.phi) / double(blk.sw);
    const double cmic = double(s.C[blk.c + build.microbe_offset]);
    mr = to_real(double(mr) + ((retained + cmic) * double(blk.mu) * build.dt) / build.yield);
  } else if (phired != 0) {
    const double rate =
        declogging_rate(release, phired, s.PHIO[blk.c], build.declexp, build.kdeclog);
    const real f = to_real(std::min(rate * build.dt, 1.0));
    const real e = declogging_excess(phired, build.phithr);
    mr = to_real(double(mr) -
                 build.rhomic * double(f) * double(e) / double(blk.phi) / double(blk.sw));
  }
}

// The well sources: production removes the block's start-of-step concentration, injection
// brings the well's injected concentration, both at the rate QWB / (VB phi Sw).
void add_well_sources(const Domain& s, const Build& build, const Block& blk, real& mr) {
  const real qwb = s.QWB[blk.c];
  if (qwb == 0) return;
  const real vb = to_real(double(blk.dy) * double(blk.dx) * double(blk.dz));
  const double rate = double(qwb) / double(vb) / double(blk.phi) / double(blk.sw);
  double cin = double(blk.conc);
  if (qwb < 0) {
    const int well = s.BLKWELL[blk.c];
    if (well < 1 || well > kMaxWells) {
      throw_block_fault(s, "water injection without a completed well", blk.i, blk.j, blk.k);
    }
    cin = double(s.CINJ(well, build.component));
  }
  mr = to_real(double(mr) + rate * cin * build.dt);
}

}  // namespace

void build_transport_equations(Domain& s, int component) {
  TransportArrays& w = s.transport_arrays;
  const Build build = read_build(s, component);
  // The microbe's build takes the dispersion terms the nutrient's build of this step formed:
  // they depend on the water velocity, porosity, saturation and step alone.
  const bool reuse = build.microbe && w.dispersion_ready;
  w.dispersion_ready = false;

  // Each block's index is formed once and serves every array (all share the state's shape).
  for (int k = 1; k <= s.NZ; ++k) {
    for (int j = 1; j <= s.NY; ++j) {
      long c = s.shape.index(1, j, k);
      for (int i = 1; i <= s.NX; ++i, ++c) {
        const Block blk = read_block(s, build, i, j, k, c, !reuse);
        const Vector3 u = advection_velocity(s, build, blk);
        BlockDispersion& bd = w.dispersion[c];
        if (!reuse) form_dispersion(bd, w.speed_memo[c], build, blk, s.PHIO[c]);
        const Vector3 a = {advection_factor(build, blk, u.x, blk.dx),
                           advection_factor(build, blk, u.y, blk.dy),
                           advection_factor(build, blk, u.z, blk.dz)};
        const Vector3 d = dispersion_coefficients(build, bd);
        build_stencil(s, w, build, blk, bd, a, d);
        add_reaction_sources(s, w.release_memo[c], build, blk, w.MD[c], w.MR[c]);
        add_well_sources(s, build, blk, w.MR[c]);
      }
    }
  }
  w.dispersion_ready = !build.microbe;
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
