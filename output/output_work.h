// Work areas of the output routines kept in the simulation state (fixed capacity).
#pragma once

namespace quelm::output {

struct Work {};

}  // namespace quelm::output
