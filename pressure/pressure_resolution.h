// How well the reals of the run resolve the potential differences that carry the flow. Flow
// between two blocks follows from the difference of their pressures; when that difference
// spans only a few representable steps of the real at those pressures, the computed fluxes are
// mostly round-off. A laboratory core (blocks of a fraction of an inch, a few thousandths of a
// psi apart near 1500 psia) sits near 25 single-precision steps; a field-scale waterflood near
// 10^4, and a double resolves 2^29 times finer than a single.
#pragma once

#include <string>

#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// Below this many steps of the real (the flow-weighted median over the faces) the fluxes carry
// round-off above 1E-3 of themselves: the flow is not resolved.
inline constexpr double kMinResolvedSteps = 1000.0;

struct PressureResolution {
  bool driven = false;            // some well drives the flow; nothing else is measured without one
  int faces = 0;                  // faces that carry flow (a non-zero potential difference)
  double flow = 0;                // ft3/day of reservoir fluid across those faces, summed
  double dp = 0;                  // psi, potential difference at the flow-weighted median
  double steps = 0;               // that difference in spacings of the run's real at the face
  double double_steps = 0;        // the same in spacings of a double
  double pressure = 0;            // psia, the larger block pressure of that face
  double drive_dp = 0;            // psi, the largest difference a driving well's rate needs
  double drive_double_steps = 0;  // that difference in spacings of a double at its block
  double drive_pressure = 0;      // psia, at the well's top completion
  double tolerance = 0;           // psi, TOL where the solve iterates across lines, else 0
};

// Measures the step just taken: the new pressures against the coefficients, face products
// and heads of its assembly. A face carries, per phase, its coefficient times the potential
// difference; half the flow crosses faces resolved by fewer steps than the median and half by
// more, so faces the pressure has not reached (carrying nothing) do not count, nor do faces
// whose pressure difference only balances the gravity head. Only while some well drives the
// flow (an injector that injects, a well held at a rate): producers held at their bottom-hole
// pressure alone let the pressures relax towards theirs, and those flows vanish. Numerics
// only: no file is touched.
PressureResolution measure_pressure_resolution(Domain& s);

// The warning line (without its line end) for step n when the measure shows a flow that
// cannot be trusted, or an empty string. Round-off first: fewer than kMinResolvedSteps steps
// of the real (or no difference at all while a well drives), with the advice that a double
// resolves it unless the run is already in double or the difference is below what a double
// resolves too; then the tolerance: TOL larger than the median difference, so the solve may
// stop before it resolves the flow.
std::string pressure_resolution_warning(const PressureResolution& r, int n);

}  // namespace quelm::inline QUELM_PRECISION_NS
