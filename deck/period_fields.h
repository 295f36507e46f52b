// The fields of a data period's two list-directed records, in the order read: the one list the
// reader builds its reads from, the deck check captures and its JSON writer writes.
#pragma once

#include <array>
#include <cstddef>

#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// One value of a data-period record. Exactly one member pointer is set, or none for a value
// the record must hold but the run does not use.
struct PeriodField {
  const char* name;                 // as read (error messages, positions) and the JSON key
  int record;                       // 1: switches and period length, 2: step sizes
  int Domain::*integer = nullptr;   // an integer of the state
  real Domain::*decimal = nullptr;  // a real of the state
};

inline constexpr std::array kPeriodFields = {
    PeriodField{"NEWWELLS", 1, &Domain::NEWWELLS},
    PeriodField{"NSTEP", 1, &Domain::NSTEP},
    PeriodField{"WELLREP", 1, &Domain::WELLREP},
    PeriodField{"STEPREP", 1, &Domain::STEPREP},
    PeriodField{"PRINT_P", 1, &Domain::PRINT_P},
    PeriodField{"PRINT_SO", 1, &Domain::PRINT_SO},
    PeriodField{"PRINT_SW", 1, &Domain::PRINT_SW},
    PeriodField{"PRINT_SG", 1, &Domain::PRINT_SG},
    PeriodField{"PRINT_PBUB", 1, &Domain::PRINT_PBUB},
    PeriodField{"PRINT_CONC", 1, &Domain::PRINT_CONC},
    PeriodField{"the unused real of the data period", 1},
    PeriodField{"KMIC", 1, &Domain::KMIC},
    PeriodField{"DELT0", 2, nullptr, &Domain::DELT0},
    PeriodField{"DTMIN", 2, nullptr, &Domain::DTMIN},
    PeriodField{"DTMAX", 2, nullptr, &Domain::DTMAX},
};

// Position of a state member in the list; a member that is not a period field does not compile
// where the position is needed as a constant.
consteval std::size_t period_field_index(int Domain::*m) {
  for (std::size_t n = 0; n < kPeriodFields.size(); ++n)
    if (kPeriodFields[n].integer == m) return n;
  throw "not a data-period field";
}
consteval std::size_t period_field_index(real Domain::*m) {
  for (std::size_t n = 0; n < kPeriodFields.size(); ++n)
    if (kPeriodFields[n].decimal == m) return n;
  throw "not a data-period field";
}

}  // namespace quelm::inline QUELM_PRECISION_NS
