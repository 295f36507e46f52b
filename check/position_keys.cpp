// The position keys of the values whose readers name them in words. The study runner and the
// stored study files address deck values by these keys: a key, once given, stays.
#include "check/position_keys.h"

#include <stdexcept>

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

struct KeyRow {
  std::string_view read_as;  // the reader's name; '@' stands for the array's name
  std::string_view key;      // '@' as in read_as
};

// clang-format off
constexpr KeyRow kKeys[] = {
    // The deck's first records.
    {"the report file name", "report"},
    {"the summary file name", "summary"},
    {"the snapshot prefix", "prefix"},
    {"snapshot interval", "interval"},
    // Coded arrays (DX ... KZ) and node modifications (DX ... TZ).
    {"@ input code", "@_input_code"},
    {"@ modification count", "@_modification_count"},
    {"I of a @ modification", "I_of_a_@_modification"},
    {"J of a @ modification", "J_of_a_@_modification"},
    {"K of a @ modification", "K_of_a_@_modification"},
    {"the new @ value", "the_new_@_value"},
    {"reprint switch", "reprint_switch"},
    {"elevation code", "elevation_code"},
    // Vertical-transmissibility zeroing and the transmissibility modifications.
    {"zeroing mode", "zeroing_mode"},
    {"zeroing count", "zeroing_count"},
    {"K of a TZ zeroing", "K_of_a_TZ_zeroing"},
    {"zeroing column count", "zeroing_column_count"},
    {"I of a TZ zeroing", "I_of_a_TZ_zeroing"},
    {"print switch", "print_switch"},
    // Tables.
    {"pressure", "P"},
    {"spare density", "spare_density"},
    // Initial conditions by contacts.
    {"pressure at the water-oil contact", "pressure_at_the_water_oil_contact"},
    {"pressure at the gas-oil contact", "pressure_at_the_gas_oil_contact"},
    {"depth of the water-oil contact", "depth_of_the_water_oil_contact"},
    {"depth of the gas-oil contact", "depth_of_the_gas_oil_contact"},
    // Run control: the value tree's names.
    {"convergence-message interval", "lsor_interval"},
    {"coefficient-listing interval", "coefficient_interval"},
    {"block-property listing interval", "block_property_interval"},
    {"transmissibility listing switch", "transmissibility_switch"},
    {"debug switch", "debug"},
    {"solution method code", "METHOD"},
    // Data periods and wells.
    {"the unused real of the data period", "the_unused_real_of_the_data_period"},
    {"CINJ(1)", "CINJ[0]"},
    {"CINJ(2)", "CINJ[1]"},
};
// clang-format on

// A deck variable's name: capitals, digits and underscores, from a capital.
bool is_variable(std::string_view name) {
  if (name.empty() || name[0] < 'A' || name[0] > 'Z') return false;
  for (const char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// The key of `name` under `row`, or an empty string when the row does not read it.
std::string key_by(const KeyRow& row, std::string_view name) {
  const std::size_t at = row.read_as.find('@');
  if (at == std::string_view::npos) return name == row.read_as ? std::string(row.key) : "";
  const std::string_view before = row.read_as.substr(0, at), after = row.read_as.substr(at + 1);
  if (name.size() <= before.size() + after.size() || !name.starts_with(before) ||
      !name.ends_with(after))
    return "";
  const std::string_view array =
      name.substr(before.size(), name.size() - before.size() - after.size());
  if (!is_variable(array)) return "";
  const std::size_t in_key = row.key.find('@');
  std::string key(row.key.substr(0, in_key));
  key += array;
  key += row.key.substr(in_key + 1);
  return key;
}

}  // namespace

std::string position_key(std::string_view name) {
  for (const KeyRow& row : kKeys)
    if (std::string key = key_by(row, name); !key.empty()) return key;
  if (is_variable(name)) return std::string(name);
  throw std::logic_error("no position key for the value read as \"" + std::string(name) + "\"");
}

}  // namespace quelm::inline QUELM_PRECISION_NS
