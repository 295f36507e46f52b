// Not yet built.
#include "microbial/microbial.h"
namespace quelm {
void advance_microbial_system(Domain&) {}
void solve_banded_system(Domain&, int, int, int) {}
void band_crout_solve(microbial::Work&, int, int) {}
void update_clogging(Domain&) {}
}  // namespace quelm
