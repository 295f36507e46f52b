// How well the reals of the run resolve the pressure differences that drive the flow. Flow
// between two blocks follows from the difference of their pressures; when that difference
// spans only a few representable steps of the real at those pressures, the computed fluxes are
// mostly round-off. A laboratory core (blocks of a fraction of an inch, a few thousandths of a
// psi apart near 1500 psia) sits near 25 single-precision steps; a field-scale waterflood near
// 10^4.
#pragma once

#include <string>

#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// Below this many steps of the real (median over the flowing faces) the fluxes carry round-off
// above 1E-3 of themselves: the flow is not resolved.
inline constexpr double kMinResolvedSteps = 1000.0;

struct PressureResolution {
  int faces = 0;            // flowing faces measured; 0 when no well flows
  double median_dp = 0;     // psi, median |P difference| over the flowing faces
  double median_steps = 0;  // median of |P difference| / spacing of the real at the face
  double pressure = 0;      // psia, the larger block pressure of the face at the median steps
  double tolerance = 0;     // psi, TOL where the solve iterates across lines, else 0
};

// Measures the current pressures. The flowing faces are those of positive transmissibility
// (both blocks in the grid) while some well puts a source term in a block; without one (no
// wells, a shut-in) the pressures only relax and nothing is measured. Numerics only: no file
// is touched.
PressureResolution measure_pressure_resolution(Domain& s);

// The warning line (without its line end) for step n when the measure shows a flow that
// cannot be trusted, or an empty string. Round-off first: fewer than kMinResolvedSteps steps
// of the real; then the tolerance: TOL larger than the median face difference, so the solve
// may stop before it resolves the flow.
std::string pressure_resolution_warning(const PressureResolution& r, int n);

}  // namespace quelm::inline QUELM_PRECISION_NS
