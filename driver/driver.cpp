// Not yet built: the time loop.
#include "driver/driver.h"
namespace quelm {
int run_quelm(int, char**) { return 0; }
}  // namespace quelm
