// The nutrient and microbe books. Each block's equation of the step holds, with X = x + c0 the
// Crank-Nicolson sum of the new and the start-of-step concentration,
//   x - c0 = transport(X) + R X - S,
// R the growth, decay and deposition factor of the suspended microbes and S the explicit
// sources (consumption, release, the wells). Weighted by the block's water-filled pore volume,
// R X and S are the book's reaction and well items; the transport part, from the equation's
// coefficients and its solution, is what the advection and dispersion terms add up to over the
// grid: with a centred interior that conserves, exactly what the one-sided terms at the ends of
// the x lines carry across the first and the last column.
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

double solution_in_place(const Domain& s, int component) {
  const long offset = (component - 1) * s.NZ * s.shape.nij;
  double total = 0;
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j) {
      const long c0 = s.shape.index(1, j, k);
      for (long c = c0; c < c0 + s.NX; ++c) {
        const real vb = to_real(double(s.DY[c]) * double(s.DX[c]) * double(s.DZ[c]));
        const real phi = s.PHIO[c] - s.PHIRED[c];
        total +=
            double(vb) * double(phi) * double(s.SW[c]) * kGramsPerMgMlFt3 * double(s.C[c + offset]);
      }
    }
  return total;
}

// Retained microbes, counted as the transport counts them: the bulk fraction PHIRED times
// RHOMIC in the concentration's measure.
double retained_in_place(const Domain& s) {
  double total = 0;
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j) {
      const long c0 = s.shape.index(1, j, k);
      for (long c = c0; c < c0 + s.NX; ++c) {
        const real vb = to_real(double(s.DY[c]) * double(s.DX[c]) * double(s.DZ[c]));
        total += double(vb) * double(s.PHIRED[c]) * double(s.RHOMIC) * kGramsPerMgMlFt3;
      }
    }
  return total;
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
  ComponentBook& b = tb.step[static_cast<std::size_t>(component - 1)];
  b = ComponentBook{};
  const bool microbe = component == 2;
  if (!microbe)
    for (int well = 0; well < s.NVW; ++well) {
      tb.well_mass[static_cast<std::size_t>(well)] = {};
      tb.well_water[static_cast<std::size_t>(well)] = 0;
    }
  const double dt = s.DELT, K = kGramsPerMgMlFt3;
  const double mumax = s.MUMAX, khalf = s.KHALF, kdecay = s.KDECAY, kclog = s.KCLOG;
  const double rhomic = s.RHOMIC, yield = s.YIELD, declexp = s.DECLEXP, kdeclog = s.KDECLOG;
  const double phithr = s.PHITHR;
  const BlockShape sh = s.shape;
  const long sj = sh.ni, sk = sh.nij;
  const long offset = (component - 1) * s.NZ * sk, microbe_offset = s.NZ * sk;
  double middle = 0;
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j) {
      long c = sh.index(1, j, k);
      for (int i = 1; i <= s.NX; ++i, ++c) {
        const double x = w.MX[c], c0 = s.C[c + offset];
        // The equation's residual at the solution: its neighbours outside the grid have zero
        // coefficients.
        double res = double(w.MD[c]) * x - double(w.MR[c]);
        if (i > 1) res += double(w.MW[c]) * double(w.MX[c - 1]);
        if (i < s.NX) res += double(w.ME[c]) * double(w.MX[c + 1]);
        if (j > 1) res += double(w.MS[c]) * double(w.MX[c - sj]);
        if (j < s.NY) res += double(w.MN[c]) * double(w.MX[c + sj]);
        if (k > 1) res += double(w.MT[c]) * double(w.MX[c - sk]);
        if (k < s.NZ) res += double(w.MB[c]) * double(w.MX[c + sk]);

        const real vb = to_real(double(s.DY[c]) * double(s.DX[c]) * double(s.DZ[c]));
        const real phi = s.PHIO[c] - s.PHIRED[c];
        const double sw = s.SW[c];
        const double wk = double(vb) * double(phi) * sw * K;  // grams per mg/ml
        const double sum = x + c0;
        double reaction = 0;  // R X
        double source = 0;    // S
        if (!microbe) {
          const double mu = growth_rate(s.C[c], mumax, khalf);
          const double retained = double(s.PHIRED[c]) * rhomic / double(phi) / sw;
          const double consumed = ((retained + double(s.C[c + microbe_offset])) * mu * dt) / yield;
          source += consumed;
          b.consumed += wk * consumed;
        } else {
          const double mu = growth_rate(s.C[c], mumax, khalf);
          reaction = (mu - kdecay - kclog) * dt * 0.5 * sum;
          b.grown += wk * mu * dt * 0.5 * sum;
          b.decayed += wk * kdecay * dt * 0.5 * sum;
          b.deposited += wk * kclog * dt * 0.5 * sum;
          if (const double phired = s.PHIRED[c]; phired != 0) {
            const real f = to_real(std::min(
                memo_pow(w.release_memo[c], phired / double(s.PHIO[c]), declexp) * kdeclog * dt,
                1.0));
            const real e = to_real(std::max(phired - phithr, 0.0));
            const double release = rhomic * double(f) * double(e) / double(phi) / sw;
            source -= release;
            b.released += wk * release;
            // The retained microbes' own growth and decay, as the clogging update takes them.
            b.grown += double(vb) * phired * rhomic * mu * dt * K;
            b.decayed += double(vb) * phired * rhomic * kdecay * dt * K;
            b.retention -= double(vb) * phired * rhomic * (mu - kdecay) * dt * K;
          }
        }
        if (const real qwb = s.QWB[c]; qwb != 0) {
          const double rate = double(qwb) / double(vb) / double(phi) / sw;
          const int well = s.BLKWELL[c];
          const bool injected = qwb < 0 && well >= 1 && well <= kMaxWells;
          const double cin = injected ? double(s.CINJ(well, component)) : c0;
          source += rate * cin * dt;
          const double mass = wk * rate * cin * dt;
          (injected ? b.injected : b.produced) += injected ? -mass : mass;
          if (well >= 1 && well <= s.NVW) {
            const auto slot = static_cast<std::size_t>(well - 1);
            tb.well_mass[slot][static_cast<std::size_t>(component - 1)] += injected ? -mass : mass;
            if (!microbe) tb.well_water[slot] += std::fabs(double(qwb)) * dt;
          }
        }
        b.end_terms += wk * (res + (x - c0) - reaction + source);
        const double kept = x < 0 ? 0.0 : x;
        b.cut += wk * (kept - x);
        middle += wk * kept;
        b.solution_start += double(vb) * double(phi) * double(s.SWOLD[c]) * K * c0;
        b.volume += double(vb) * double(phi) * (sw - double(s.SWOLD[c])) * K * c0;
      }
    }
  b.solution_middle = middle;
  if (microbe) {
    b.retained_start = retained_in_place(s);
    b.retention -= b.deposited - b.released;
  }
}

void close_transport_books(Domain& s) {
  TransportBooks& tb = s.transport_books;
  for (int component = 1; component <= kComponents; ++component) {
    const auto n = static_cast<std::size_t>(component - 1);
    ComponentBook& b = tb.step[n];
    ComponentBook& r = tb.run[n];
    b.solution_end = solution_in_place(s, component);
    b.volume += b.solution_end - b.solution_middle;
    if (component == 2) {
      b.retained_end = retained_in_place(s);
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
                "the whole-run %s balance is off by %.3g %% of the initial in place plus injected "
                "and grown (%.6g g unexplained): the transport solves did not close",
                component == 1 ? "nutrient" : "microbe", error, r.error());
  return line;
}

}  // namespace quelm::inline QUELM_PRECISION_NS
