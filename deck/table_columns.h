// The columns of the rock-fluid and PVT tables: the one list the table reader builds its row
// reads from and the deck check's JSON writer writes the tables with.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <tuple>

#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

using TableRows = std::array<real, kMaxTableRows>;

// One column of a table. The columns read from the deck come first, in the order of a row;
// the slopes computed when the tables are read follow.
template <class Table>
struct TableColumn {
  const char* name;        // JSON key and the name under which the reports label it
  TableRows Table::*rows;  // the column in the state's table
  const char* read_as;     // name of the value in a row as read; nullptr: computed, not read
};

template <class Table, std::size_t N>
struct TableLayout {
  const char* key;    // JSON key of the table
  const char* title;  // the table's name in messages
  Table Domain::*table;
  std::array<TableColumn<Table>, N> columns;
};

// Columns of a row as read, counted from the first.
template <class Table, std::size_t N>
constexpr std::size_t read_columns(const TableLayout<Table, N>& t) {
  return static_cast<std::size_t>(
      std::ranges::count_if(t.columns, [](const auto& c) { return c.read_as != nullptr; }));
}

inline constexpr TableLayout<RockFluidTable, 6> kRockFluidColumns{
    "rockfluid",
    "rock-fluid",
    &Domain::rockfluid,
    {{{"SAT", &RockFluidTable::SAT, "SAT"},
      {"KRO", &RockFluidTable::KRO, "KRO"},
      {"KRW", &RockFluidTable::KRW, "KRW"},
      {"KRG", &RockFluidTable::KRG, "KRG"},
      {"PCOW", &RockFluidTable::PCOW, "PCOW"},
      {"PCGO", &RockFluidTable::PCGO, "PCGO"}}}};

// The PVT tables: pressure, viscosity, formation volume factor and a third column (a solution
// ratio, or the rock compressibility for gas), then their slopes.
inline constexpr TableLayout<OilTable, 6> kOilColumns{"oil",
                                                      "oil",
                                                      &Domain::oil,
                                                      {{{"P", &OilTable::P, "pressure"},
                                                        {"MUO", &OilTable::MUO, "MUO"},
                                                        {"BO", &OilTable::BO, "BO"},
                                                        {"RSO", &OilTable::RSO, "RSO"},
                                                        {"DBODP", &OilTable::DBODP, nullptr},
                                                        {"DRSODP", &OilTable::DRSODP, nullptr}}}};
inline constexpr TableLayout<WaterTable, 6> kWaterColumns{
    "water",
    "water",
    &Domain::water,
    {{{"P", &WaterTable::P, "pressure"},
      {"MUW", &WaterTable::MUW, "MUW"},
      {"BW", &WaterTable::BW, "BW"},
      {"RSW", &WaterTable::RSW, "RSW"},
      {"DBWDP", &WaterTable::DBWDP, nullptr},
      {"DRSWDP", &WaterTable::DRSWDP, nullptr}}}};
inline constexpr TableLayout<GasTable, 5> kGasColumns{"gas",
                                                      "gas",
                                                      &Domain::gas,
                                                      {{{"P", &GasTable::P, "pressure"},
                                                        {"MUG", &GasTable::MUG, "MUG"},
                                                        {"BG", &GasTable::BG, "BG"},
                                                        {"CR", &GasTable::CR, "CR"},
                                                        {"DBGDP", &GasTable::DBGDP, nullptr}}}};

// Every table in deck order.
inline constexpr std::tuple<const decltype(kRockFluidColumns)&, const decltype(kOilColumns)&,
                            const decltype(kWaterColumns)&, const decltype(kGasColumns)&>
    kTableColumns{kRockFluidColumns, kOilColumns, kWaterColumns, kGasColumns};

template <class F>
void for_each_table(F&& f) {
  std::apply([&](const auto&... t) { (f(t), ...); }, kTableColumns);
}

}  // namespace quelm::inline QUELM_PRECISION_NS
