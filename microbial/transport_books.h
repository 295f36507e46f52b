// The nutrient and microbe books of the accepted steps: what the transport equations, the cut
// of negative concentrations and the clogging update do to each component's material, item by
// item, read from the equations' coefficients and solution and from the state.
#pragma once

#include <string>

#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// After the solve of one component's equations (1 nutrient, 2 microbe), while MW..MR hold its
// equations, MX its solution and C still the start-of-step concentrations of the component:
// books the terms of the equations. Neither does anything in a run that keeps no books.
void tally_transport_books(Domain& s, int component);
// After the clogging update: books the material now in solution and retained, and adds the
// step to the run's books.
void close_transport_books(Domain& s);

// Percent of the material in solution and retained at the first microbial step plus
// everything injected; 0 without basis.
double transport_balance_error(const ComponentBook& run, double first_basis);
// A component is off when its whole-run book leaves more than this share unexplained.
inline constexpr double kTransportBalanceBound = 0.01;
// One warning line (without the "quelm: warning: " lead) when the whole-run book of the
// component (1 nutrient, 2 microbe) does not close, or an empty string.
std::string transport_balance_warning(const Domain& s, int component);

}  // namespace quelm::inline QUELM_PRECISION_NS
