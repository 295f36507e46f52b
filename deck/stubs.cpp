// Not yet built: each routine is filled in by its reader file.
#include "deck/deck.h"
namespace quelm {
void read_grid_geometry(Domain&, RunFiles&) {}
void read_snapshot_options(Domain&, RunFiles&) {}
void read_rock_properties(Domain&, RunFiles&) {}
void compute_transmissibility(Domain&) {}
void read_transmissibility_modifications(Domain&, RunFiles&) {}
void zero_vertical_transmissibility(Domain&, RunFiles&) {}
}  // namespace quelm
