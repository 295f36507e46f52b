// Work areas of the pressure routines kept in the simulation state (fixed capacity).
#pragma once

namespace quelm::pressure {

struct Work {};

}  // namespace quelm::pressure
