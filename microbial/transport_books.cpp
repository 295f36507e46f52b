// The nutrient and microbe books. Each block's equation of the step holds, with X = x + c0 the
// Crank-Nicolson sum of the new and the start-of-step concentration,
//   x - c0 = transport(X) + R X - S,
// R the growth, decay and deposition factor of the suspended microbes and S the explicit
// sources (consumption, release, the wells). Weighted by the block's water-filled pore volume,
// R X and S are the book's reaction and well items; the transport part, the change in solution
// the solved equations leave once those are taken off, is what the advection and dispersion
// terms add up to over the grid: with a centred interior that conserves, exactly what the
// one-sided terms at the ends of the x lines carry across the first and the last column.
#include "microbial/transport_books.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "microbial/microbial.h"

namespace quelm::inline QUELM_PRECISION_NS {

namespace {

// Monod growth rate of the transport and the clogging update, formed as they form it.
real growth_rate(real cnut, double mumax, double khalf) {
  if (cnut == 0) return 0;
  return to_real(double(cnut) * mumax / (double(cnut) + khalf));
}

// pow(base, exponent) as the transport's memo of the block holds it when it holds these
// arguments, else computed (the same value: the memo keeps what pow gave).
double memo_pow(const PowMemo& m, double base, double exponent) {
  if (m.valid && m.base_bits == std::bit_cast<std::uint64_t>(base) &&
      m.exponent_bits == std::bit_cast<std::uint64_t>(exponent))
    return m.value;
  return std::pow(base, exponent);
}

}  // namespace

void tally_transport_books(Domain& s, int component) {
  const TransportArrays& w = s.transport_arrays;
  TransportBooks& tb = s.transport_books;
  if (!tb.kept) return;
  ComponentBook& b = tb.step[static_cast<std::size_t>(component - 1)];
  b = ComponentBook{};
  const bool microbe = component == 2;
  // The blocks' bulk volumes, ft3, as the transport forms them: the geometry is fixed once the
  // run has started.
  if (!tb.open && !microbe)
    for (int k = 1; k <= s.NZ; ++k)
      for (int j = 1; j <= s.NY; ++j)
        for (int i = 1; i <= s.NX; ++i) {
          const long c = s.shape.index(i, j, k);
          tb.bulk[static_cast<std::size_t>(c)] =
              double(to_real(double(s.DY[c]) * double(s.DX[c]) * double(s.DZ[c])));
        }
  const double dt = s.DELT, K = kGramsPerMgMlFt3;
  const double mumax = s.MUMAX, khalf = s.KHALF, kdecay = s.KDECAY, kclog = s.KCLOG;
  const double rhomic = s.RHOMIC, yield = s.YIELD, declexp = s.DECLEXP, kdeclog = s.KDECLOG;
  const double phithr = s.PHITHR;
  const BlockShape sh = s.shape;
  const long offset = (component - 1) * s.NZ * sh.nij, microbe_offset = s.NZ * sh.nij;
  // Sums over the blocks, each weighted by the block's water-filled pore volume w (ft3) or its
  // bulk volume vb: w x, w max(x, 0), w c0, and c0 in the start-of-step water volume.
  double sx = 0, skept = 0, sc0 = 0, sstart = 0;
  double sconsumed = 0;          // nutrient: vb (PHIRED RHOMIC + phi Sw cmic0) mu
  double smux = 0, ssum = 0;     // microbe: w mu X and w X
  double srelease = 0;           // microbe: vb f e
  double sret_mu = 0, sret = 0;  // microbe: vb PHIRED mu and vb PHIRED
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j) {
      const long c0i = sh.index(1, j, k);
      for (long c = c0i; c < c0i + s.NX; ++c) {
        const double x = w.MX[c], c0 = s.C[c + offset];
        const double vb = tb.bulk[static_cast<std::size_t>(c)];
        const real phi = s.PHIO[c] - s.PHIRED[c];
        const double v = vb * double(phi), sw = s.SW[c];
        const double wv = v * sw;
        sx += wv * x;
        skept += wv * (x < 0 ? 0.0 : x);
        sc0 += wv * c0;
        sstart += v * double(s.SWOLD[c]) * c0;
        const real cnut = s.C[c];
        if (!microbe) {
          if (cnut != 0)
            sconsumed += vb *
                         (double(s.PHIRED[c]) * rhomic +
                          double(phi) * sw * double(s.C[c + microbe_offset])) *
                         double(growth_rate(cnut, mumax, khalf));
          continue;
        }
        const double mu = cnut == 0 ? 0.0 : double(growth_rate(cnut, mumax, khalf));
        smux += wv * mu * (x + c0);
        ssum += wv * (x + c0);
        if (const double phired = s.PHIRED[c]; phired != 0) {
          const real f = to_real(std::min(
              memo_pow(w.release_memo[c], phired / double(s.PHIO[c]), declexp) * kdeclog * dt,
              1.0));
          const real e = to_real(std::max(phired - phithr, 0.0));
          srelease += vb * double(f) * double(e);
          sret_mu += vb * phired * mu;
          sret += vb * phired;
        }
      }
    }
  // The wells: production takes the block's start-of-step concentration, injection brings the
  // well's; both at the block's water rate QWB over the step.
  for (int well = 1; well <= s.NVW; ++well) {
    const auto slot = static_cast<std::size_t>(well - 1);
    double mass = 0, water = 0;
    for (int k = s.KTOP(well); k <= s.KTOP(well) + s.NLAY(well) - 1; ++k) {
      const long c = sh.index(s.IW(well), s.JW(well), k);
      const double qwb = s.QWB[c];
      if (qwb == 0 || s.BLKWELL[c] != well) continue;
      const double cin = qwb < 0 ? double(s.CINJ(well, component)) : double(s.C[c + offset]);
      mass += qwb * cin * dt * K;
      water += std::fabs(qwb) * dt;
    }
    if (mass < 0) {
      b.injected -= mass;
    } else {
      b.produced += mass;
    }
    tb.well_mass[slot][static_cast<std::size_t>(component - 1)] = std::fabs(mass);
    tb.well_water[slot] = water;
  }
  b.solution_start = K * sstart;
  b.solution_middle = K * skept;
  b.cut = K * (skept - sx);
  b.volume = K * (sc0 - sstart);
  double reactions = 0, sources = b.produced - b.injected;  // the book's R X and S
  if (!microbe) {
    b.consumed = K * sconsumed * dt / yield;
    sources += b.consumed;
  } else {
    b.grown = K * smux * dt * 0.5;
    b.decayed = K * ssum * kdecay * dt * 0.5;
    b.deposited = K * ssum * kclog * dt * 0.5;
    b.released = K * rhomic * srelease;
    reactions = b.grown - b.decayed - b.deposited;
    sources -= b.released;
    // The retained microbes' own growth and decay, as the clogging update takes them.
    const double grown = K * rhomic * sret_mu * dt, decayed = K * rhomic * sret * kdecay * dt;
    b.grown += grown;
    b.decayed += decayed;
    b.retained_start = K * rhomic * sret;
    b.retention = -(b.deposited - b.released) - (grown - decayed);
  }
  // What the equations' advection and dispersion terms add up to: the change in solution they
  // leave once the reactions and sources are taken off.
  b.end_terms = K * (sx - sc0) - reactions + sources;
}

void close_transport_books(Domain& s) {
  TransportBooks& tb = s.transport_books;
  if (!tb.kept) return;
  const double K = kGramsPerMgMlFt3;
  const long microbe_offset = s.NZ * s.shape.nij;
  double nutrient = 0, microbe = 0, retained = 0;
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j) {
      const long c0 = s.shape.index(1, j, k);
      for (long c = c0; c < c0 + s.NX; ++c) {
        const double vb = tb.bulk[static_cast<std::size_t>(c)];
        const real phi = s.PHIO[c] - s.PHIRED[c];
        const double wv = vb * double(phi) * double(s.SW[c]);
        nutrient += wv * double(s.C[c]);
        microbe += wv * double(s.C[c + microbe_offset]);
        retained += vb * double(s.PHIRED[c]);
      }
    }
  const double end_in_solution[kComponents] = {K * nutrient, K * microbe};
  for (int component = 1; component <= kComponents; ++component) {
    const auto n = static_cast<std::size_t>(component - 1);
    ComponentBook& b = tb.step[n];
    ComponentBook& r = tb.run[n];
    b.solution_end = end_in_solution[n];
    b.volume += b.solution_end - b.solution_middle;
    if (component == 2) {
      b.retained_end = K * double(s.RHOMIC) * retained;
      b.retention += b.retained_end - b.retained_start;
    }
    if (!tb.open) {
      r = ComponentBook{};
      r.solution_start = b.solution_start;
      r.retained_start = b.retained_start;
      tb.first_basis[n] = b.solution_start + b.retained_start;
    } else {
      // Steps with the microbial system off leave the concentrations as they are while the
      // water volume holding them changes.
      r.volume += b.solution_start - r.solution_end;
      r.retention += b.retained_start - r.retained_end;
    }
    r.injected += b.injected;
    r.produced += b.produced;
    r.consumed += b.consumed;
    r.grown += b.grown;
    r.decayed += b.decayed;
    r.deposited += b.deposited;
    r.released += b.released;
    r.end_terms += b.end_terms;
    r.volume += b.volume;
    r.cut += b.cut;
    r.retention += b.retention;
    r.solution_end = b.solution_end;
    r.retained_end = b.retained_end;
  }
  tb.open = true;
}

double transport_balance_error(const ComponentBook& run, double first_basis) {
  const double basis = first_basis + run.injected + run.grown;
  return basis > 0 ? run.error() / basis * 100.0 : 0.0;
}

std::string transport_balance_warning(const Domain& s, int component) {
  const TransportBooks& tb = s.transport_books;
  if (!tb.open) return "";
  const auto n = static_cast<std::size_t>(component - 1);
  const ComponentBook& r = tb.run[n];
  const double error = transport_balance_error(r, tb.first_basis[n]);
  if (std::fabs(error) <= kTransportBalanceBound) return "";
  char line[240];
  std::snprintf(line, sizeof line,
                "the whole-run %s book does not close: %.3g g, %.3g %% of the first in place plus "
                "injected and grown, is left unexplained by its items",
                component == 1 ? "nutrient" : "microbe", r.error(), error);
  return line;
}

}  // namespace quelm::inline QUELM_PRECISION_NS
