// Not yet built.
#include "wells/wells.h"
namespace quelm {
void read_vertical_wells(Domain&, RunFiles&) {}
void compute_well_terms(Domain&) {}
void add_implicit_well_terms(Domain&) {}
void compute_implicit_well_rates(Domain&) {}
}  // namespace quelm
