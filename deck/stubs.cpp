// Not yet built: each routine is filled in by its reader file.
#include "deck/deck.h"
namespace quelm {
}  // namespace quelm
