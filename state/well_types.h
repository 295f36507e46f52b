// The well type codes WTYPE of a well definition: one row per code the run knows, holding what
// the well terms branch on, the report's BLOCK line and the words of the deck check. Nothing
// outside this header spells a type code.
#pragma once

#include <array>

#include "state/real.h"

namespace quelm::inline QUELM_PRECISION_NS {

enum class WellType : int {
  rate_producer = 1,
  rate_water_injector = 2,
  rate_gas_injector = 3,
  explicit_producer = -1,
  explicit_water_injector = -2,
  explicit_gas_injector = -3,
  implicit_producer = -11,
  implicit_water_injector = -12,
  implicit_gas_injector = -13,
};

// What the well does: a producer takes what its blocks give (its specified rate is of oil, or
// the total with QTSP), an injector puts in water or gas.
enum class WellService { producer, water_injector, gas_injector };

// What controls the well: a specified rate shared among the completions, or the specified
// bottom-hole pressure BHFP of each completion.
enum class WellControl { rate, pressure };

struct WellTypeRow {
  WellType type;
  WellService service;
  WellControl control;
  // A pressure-specified well whose terms enter the pressure equation, its rates following the
  // new pressures; otherwise the rates are fixed from the start-of-step pressures.
  bool implicit;
  const char* name;        // the deck check's words
  const char* block_line;  // the report's line for each completed block (IW, JW, K)

  constexpr int code() const { return static_cast<int>(type); }
  constexpr bool injector() const { return service != WellService::producer; }
};

// clang-format off
// Below this productivity PID / KFAC a completion of a rate-specified well takes no share of
// the well's rate (the well terms, and the deck check's warning of a well that cannot flow).
inline constexpr real kNegligibleProductivity = real(0.0001);

inline constexpr std::array<WellTypeRow, 9> kWellTypes{{
    {WellType::rate_producer, WellService::producer, WellControl::rate, false,
     "rate producer",
     "(T15,'BLOCK ',3I3,' CONTAINS A RATE SPECIFIED PRODUCING WELL')"},
    {WellType::rate_water_injector, WellService::water_injector, WellControl::rate, false,
     "water injector",
     "(T15,'BLOCK ',3I3,' CONTAINS A RATE SPECIFIED WATER INJECTION WELL')"},
    {WellType::rate_gas_injector, WellService::gas_injector, WellControl::rate, false,
     "gas injector",
     "(T15,'BLOCK ',3I3,' CONTAINS A RATE SPECIFIED GAS INJECTION WELL')"},
    {WellType::explicit_producer, WellService::producer, WellControl::pressure, false,
     "pressure producer (explicit)",
     "(T15,'BLOCK ',3I3,' CONTAINS AN ','EXPLICIT PRESSURE SPECIFIED PRODUCING WELL')"},
    {WellType::explicit_water_injector, WellService::water_injector, WellControl::pressure, false,
     "pressure water injector (explicit)",
     "(T15,'BLOCK ',3I3,' CONTAINS AN ','EXPLICIT PRESSURE SPECIFIED WATER INJECTION WELL')"},
    {WellType::explicit_gas_injector, WellService::gas_injector, WellControl::pressure, false,
     "pressure gas injector (explicit)",
     "(T15,'BLOCK ',3I3,' CONTAINS AN ','EXPLICIT PRESSURE SPECIFIED GAS INJECTION WELL')"},
    {WellType::implicit_producer, WellService::producer, WellControl::pressure, true,
     "pressure producer (implicit)",
     "(T15,'BLOCK ',3I3,' CONTAINS AN ','IMPLICIT PRESSURE SPECIFIED PRODUCING WELL')"},
    {WellType::implicit_water_injector, WellService::water_injector, WellControl::pressure, true,
     "pressure water injector (implicit)",
     "(T15,'BLOCK ',3I3,' CONTAINS AN ','IMPLICIT PRESSURE SPECIFIED WATER INJECTION WELL')"},
    {WellType::implicit_gas_injector, WellService::gas_injector, WellControl::pressure, true,
     "pressure gas injector (implicit)",
     "(T15,'BLOCK ',3I3,' CONTAINS AN ','IMPLICIT PRESSURE SPECIFIED GAS INJECTION WELL')"},
}};
// clang-format on

// The row of a code, or null for a code outside the table.
constexpr const WellTypeRow* find_well_type(int code) {
  for (const WellTypeRow& t : kWellTypes)
    if (t.code() == code) return &t;
  return nullptr;
}

// A code outside the table is read, kept and echoed in the rate-node table, and gets no rates of
// its own; the well terms still take it by its sign and size. Codes of 0 and above go through
// the first pass of a rate-specified well (the allocation sums), codes above 0 also through the
// second, which finds no rate to allocate; negative codes take the explicit branch, which finds
// no rate either; and every code below -10 enters the pressure equation as an implicit producer.
constexpr bool takes_rate_sums(int code) {
  return code >= 0;
}
constexpr bool takes_rate_allocation(int code) {
  return code > 0;
}
constexpr bool takes_implicit_terms(int code) {
  return code < -10;
}
constexpr WellService implicit_service(int code) {
  const WellTypeRow* t = find_well_type(code);
  return t != nullptr ? t->service : WellService::producer;
}

// The rules by sign agree with the rows.
static_assert([] {
  for (const WellTypeRow& t : kWellTypes)
    if (takes_rate_sums(t.code()) != (t.control == WellControl::rate) ||
        takes_rate_allocation(t.code()) != (t.control == WellControl::rate) ||
        takes_implicit_terms(t.code()) != t.implicit ||
        (t.implicit && t.control != WellControl::pressure))
      return false;
  return true;
}());

// The words of `quelm --check --json` for the kind of a well.
constexpr const char* service_name(WellService service) {
  switch (service) {
    case WellService::producer:
      return "producer";
    case WellService::water_injector:
      return "water injector";
    case WellService::gas_injector:
      return "gas injector";
  }
  return "";
}
constexpr const char* control_name(WellControl control) {
  return control == WellControl::rate ? "rate" : "pressure";
}

// Whether a well of this type code injects (a code outside the table does not).
inline bool is_injector(int code) {
  const WellTypeRow* t = find_well_type(code);
  return t != nullptr && t->injector();
}

}  // namespace quelm::inline QUELM_PRECISION_NS
