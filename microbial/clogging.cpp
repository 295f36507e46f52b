// Retained microbes: deposition of suspended microbes, growth and decay of the retained ones and
// declogging, one explicit Euler step; the permeability reduction they cause and the gas that
// the microbial consumption of nutrient generates.
#include <algorithm>
#include <cmath>

#include "microbial/microbial.h"

namespace quelm::inline QUELM_PRECISION_NS {

void update_clogging(Domain& s) {
  TransportArrays& w = s.transport_arrays;
  const double dt = s.DELT;
  // Each block's index serves every array; the microbe's concentration lies NZ layers on.
  const long microbe_offset = s.NZ * s.shape.nij;
  // The run's constants, read once (the loop's stores could change them, as far as the compiler
  // can tell).
  const double mumax = s.MUMAX, khalf = s.KHALF, kclog = s.KCLOG, rhomic = s.RHOMIC;
  const double phithr = s.PHITHR, declexp = s.DECLEXP, kdeclog = s.KDECLOG, kdecay = s.KDECAY;
  const double permfac = s.PERMFAC, gasnut = s.GASNUT, yield = s.YIELD;
  for (int k = 1; k <= s.NZ; ++k) {
    for (int j = 1; j <= s.NY; ++j) {
      const long c0 = s.shape.index(1, j, k);
      for (long c = c0; c < c0 + s.NX; ++c) {
        const real phio = s.PHIO[c];
        real& phired = s.PHIRED[c];
        real phi = phio - phired;
        const real cnut = s.C[c];
        // No growth without nutrient (0/0 when KHALF is 0).
        const real mu =
            cnut == 0 ? 0 : static_cast<real>(double(cnut) * mumax / (double(cnut) + khalf));
        const double deposit = double(s.SW[c]) * double(s.C[c + microbe_offset]) * kclog;
        if (phired == 0) {
          // First deposition.
          phired = static_cast<real>(deposit * dt * double(phi) / rhomic);
        } else {
          const real e = static_cast<real>(std::max(double(phired) - phithr, 0.0));
          const double decl = w.release_memo[c](double(phired) / double(phio), declexp);
          const real g = static_cast<real>(decl * kdeclog * dt * double(e));
          // The declogged amount r DT is g, but at most all of it in one step.
          const real r =
              g > 1 ? static_cast<real>(1.0 / dt) : static_cast<real>(decl * kdeclog * double(e));
          phired = static_cast<real>((deposit * double(phi) / rhomic +
                                      (double(mu) - kdecay) * double(phired) - double(r)) *
                                         dt +
                                     double(phired));
          if (phired < 0) phired = 0;
        }
        // The open pore space never falls below 37 % of the as-read porosity.
        const double cap = double(real(0.63)) * double(phio);
        if (double(phired) > cap) phired = static_cast<real>(cap);
        phi = phio - phired;

        s.KFAC[c] = static_cast<real>(w.kfac_memo[c](10.0, double(phired) * permfac));
        if (s.KFAC[c] > real(1.0)) s.TREFRESH = real(2.0);

        // Gas from the nutrient consumed by suspended and retained microbes (negative: a
        // source). QGB is left to the time loop, which takes QGMIC into it at the end of the step.
        const real vb = static_cast<real>(double(s.DY[c]) * double(s.DZ[c]) * double(s.DX[c]));
        s.QGMIC[c] =
            static_cast<real>(-((((double(s.SW[c]) * double(s.C[c + microbe_offset]) * double(phi) +
                                   double(phired) * rhomic) *
                                  gasnut) *
                                 double(mu)) /
                                yield) *
                              double(vb));
      }
    }
  }
}

}  // namespace quelm::inline QUELM_PRECISION_NS
