// Not yet built.
#include "pressure/pressure.h"
namespace quelm {
// Empty bodies let callers link: each call returns at once and leaves its arguments untouched,
// while solve_pressure_lsor hands back a value-initialized LsorOutcome.
void assemble_pressure_equation(Domain&, float, float, int) {}
void write_mobility_listing(const Domain&, recordio::OutputUnit&) {}
void write_coefficient_listing(const Domain&, int, recordio::OutputUnit&) {}
LsorOutcome solve_pressure_lsor(Domain&, float, float, int) {
  return {};
}
void write_lsor_message(const Domain&, const LsorOutcome&, int, recordio::OutputUnit&) {}
void solve_tridiagonal(int, const float*, const float*, const float*, const float*, float*) {}
}  // namespace quelm
