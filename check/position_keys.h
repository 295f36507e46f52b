// The keys of the deck check's "positions" (layout in check/deck_check.h), by the name a reader
// gives the value it reads, the name its error messages use.
#pragma once

#include <string>
#include <string_view>

#include "state/real.h"

namespace quelm::inline QUELM_PRECISION_NS {

// The key of one value within its section. A deck variable's own name (NX, KCLOG, PRINT_P) is
// its key; every other name, words of a message, has its key written out in one table, so that
// rewording a message changes the table's left column, never a key. A name that is neither
// throws std::logic_error: a reader's new name the table has not been given.
std::string position_key(std::string_view name);

}  // namespace quelm::inline QUELM_PRECISION_NS
