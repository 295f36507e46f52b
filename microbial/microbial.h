// Nutrient and microbe transport, its banded direct and iterative solves, clogging and its effects.
#pragma once

#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// Advances the nutrient, then the microbe, over the accepted step DELT, then the clogging.
void advance_microbial_system(Domain& s);
// Builds the equation of every block for one component (1 nutrient, 2 microbe) into MW..MR
// of the microbial work area, from the concentrations now in C.
void build_transport_equations(Domain& s, int component);
// Solves the equations MW..MR of the microbial work area into MX: by the band elimination when
// the half-bandwidth NY NZ is at most kDirectMaxHalfBand, else iteratively, with the band
// taking over a system on which the iteration fails.
void solve_transport_system(Domain& s, int nx, int ny, int nz);
// Scatters MW..MR of the microbial work area into the band matrix, solves, gathers MX.
void solve_banded_system(Domain& s, int nx, int ny, int nz);
// The same system by preconditioned restarted GMRES in double, to a normwise backward error of
// 64 units of a double's last place (the same target in both precisions), into MX; false (MX
// untouched) when the system proves singular, the iteration stalls at round-off or does not
// converge within the work area's iteration limit, or when the work area holds no iterative
// storage for the grid.
bool solve_iterative_system(Domain& s, int nx, int ny, int nz);
// Crout factorisation and solve restricted to the band; solution in the work area's X.
void band_crout_solve(TransportArrays& w, int n, int bandwidth);
// Retained microbes PHIRED, KFAC, TREFRESH and the microbial gas source QGMIC.
void update_clogging(Domain& s);

// Visits the unknowns of the transport system in their numbering, block (I, J, K) with the
// layer fastest, then the row, then the column: fn(m, b) with m the unknown from 0 and b the
// block's place in the work area's block arrays (MW .. MX share one shape). The block arrays
// run I fastest, so along a column the place advances by one layer (NX NY values) per unknown.
template <typename Fn>
void for_each_unknown(const TransportArrays& w, int nx, int ny, int nz, Fn fn) {
  const int layer = w.MW.ni() * w.MW.nj();
  int m = 0;
  for (int i = 1; i <= nx; ++i)
    for (int j = 1; j <= ny; ++j) {
      int b = w.MW.index(i, j, 1);
      for (int k = 1; k <= nz; ++k, b += layer) fn(m++, b);
    }
}

}  // namespace quelm::inline QUELM_PRECISION_NS
