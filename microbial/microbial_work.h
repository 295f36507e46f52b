// Work areas of the microbial routines kept in the simulation state (fixed capacity).
#pragma once

namespace quelm::microbial {

struct Work {};

}  // namespace quelm::microbial
