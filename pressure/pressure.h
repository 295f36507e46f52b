// The seven-point pressure equation and its LSOR solution.
#pragma once

#include "recordio/recordio.h"
#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// Fills AW..AB, E, B, GO, GW, GG, RHSQ and the twelve face products for every block.
void assemble_pressure_equation(Domain& s, real rdelt, real grav);
// Mobility listing of the last assembly (debug switch on), block by block.
void write_mobility_listing(const Domain& s, recordio::OutputUnit& report);
// Coefficient listing when step n is a listing step (1, NSTEPMAX or the next listing step).
void write_coefficient_listing(const Domain& s, int n, recordio::OutputUnit& report);

struct LsorOutcome {
  int iterations = 0;
  real dmax = 0;
  real theta = 0;
  real rho1 = 0;
  bool converged = false;
};

// Solves the pressure equation in place in P; OMEGA is re-estimated when TOL1 is not zero.
// Grids of one row and at most two layers relax x lines; the others relax x-z slices, each
// eliminated once per solve, and with one row take the single slice's exact solution after
// one iteration (DMAX is then the largest residual of the equations, in psi, divided by the
// block's diagonal; THETA and RHO1 are zero). A zero pivot is a RunError naming step n and the
// block.
LsorOutcome solve_pressure_lsor(Domain& s, int n);
// The not-converged message always; the converged one when n is the next message step.
void write_lsor_message(const Domain& s, const LsorOutcome& outcome, int n,
                        recordio::OutputUnit& report);

// The elimination without pivoting of the tridiagonal system of one x line,
// a(i) x(i-1) + d(i) x(i) + c(i) x(i+1) = r(i), i = 1..n (arrays 0-based here: a[0] and c[n-1]
// are not referenced; 1 <= n <= kMaxNX): pivots w and ratios q of the line. Returns 0, or the
// 1-based row of the first zero pivot, before it would divide.
int factor_tridiagonal(int n, const real* a, const real* d, const real* c, real* w, real* q);
// The substitutions with the elimination of factor_tridiagonal: the line's solution x for the
// right-hand side r. The elimination is formed once and serves every right-hand side.
void solve_factored_tridiagonal(int n, const real* a, const real* w, const real* q, const real* r,
                                real* x);

}  // namespace quelm::inline QUELM_PRECISION_NS
