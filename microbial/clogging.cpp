// Retained microbes: deposition of suspended microbes, growth and decay of the retained ones and
// declogging, one explicit Euler step; the permeability reduction they cause and the gas that
// the microbial consumption of nutrient generates.
#include "microbial/kinetics.h"
#include "microbial/microbial.h"

namespace quelm::inline QUELM_PRECISION_NS {

void update_clogging(Domain& s) {
  TransportArrays& w = s.transport_arrays;
  const double dt = double(s.DELT);
  // Each block's index serves every array; the microbe's concentration lies NZ layers on.
  const long microbe_offset = s.NZ * s.shape.nij;
  // The run's constants, read once (the loop's stores could change them, as far as the compiler
  // can tell).
  const double mumax = double(s.MUMAX), khalf = double(s.KHALF), kclog = double(s.KCLOG),
               rhomic = double(s.RHOMIC);
  const double phithr = double(s.PHITHR), declexp = double(s.DECLEXP), kdeclog = double(s.KDECLOG),
               kdecay = double(s.KDECAY);
  const double permfac = double(s.PERMFAC), gasnut = double(s.GASNUT), yield = double(s.YIELD);
  for (int k = 1; k <= double(s.NZ); ++k) {
    for (int j = 1; j <= double(s.NY); ++j) {
      const long c0 = s.shape.index(1, j, k);
      for (long c = c0; c < c0 + s.NX; ++c) {
        const real phio = s.PHIO[c];
        real& phired = s.PHIRED[c];
        real phi = phio - phired;
        const real cnut = s.C[c];
        const real mu = monod_rate(cnut, mumax, khalf);
        const double deposit = double(s.SW[c]) * double(s.C[c + microbe_offset]) * kclog;
        if (phired == 0) {
          // First deposition.
          phired = to_real(deposit * dt * double(phi) / rhomic);
        } else {
          const real e = declogging_excess(phired, phithr);
          const double release = declogging_rate(w.release_memo[c], phired, phio, declexp, kdeclog);
          const real g = to_real(release * dt * double(e));
          // The declogged amount r DT is g, but at most all of it in one step.
          const real r = g > 1 ? to_real(1.0 / dt) : to_real(release * double(e));
          phired = to_real((deposit * double(phi) / rhomic +
                            net_growth_rate(mu, kdecay) * double(phired) - double(r)) *
                               dt +
                           double(phired));
          if (phired < 0) phired = 0;
        }
        // The open pore space never falls below 37 % of the as-read porosity.
        const double cap = double(real(0.63)) * double(phio);
        if (double(phired) > cap) phired = to_real(cap);
        phi = phio - phired;

        s.KFAC[c] = to_real(w.kfac_memo[c](10.0, double(phired) * permfac));
        if (s.KFAC[c] > real(1.0)) s.TREFRESH = real(2.0);

        // Gas from the nutrient consumed by suspended and retained microbes (negative: a
        // source). QGB is left to the time loop, which takes QGMIC into it at the end of the step.
        const real vb = to_real(double(s.DY[c]) * double(s.DZ[c]) * double(s.DX[c]));
        s.QGMIC[c] = to_real(-((((double(s.SW[c]) * double(s.C[c + microbe_offset]) * double(phi) +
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
