// Work areas of the driver routines kept in the simulation state (fixed capacity).
#pragma once

namespace quelm::driver {

struct Work {};

}  // namespace quelm::driver
