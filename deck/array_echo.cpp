// Code-driven array input, node modifications and distribution listings of the deck readers.
#include "deck/array_echo.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "deck/deck_io.h"
#include "state/report_formats.h"

namespace quelm::inline QUELM_PRECISION_NS::deck {

using recordio::Format;

// Picks the listing format of one row: up to twenty values a line, six columns each, differing
// only in decimals. Transmissibility leaves the switch for the return at the end, so every path
// yields a format without a default case.
const Format& row_format(RowFormat row) {
  switch (row) {
    case RowFormat::kBlockSize:
      return QFMT("(1X,20F6.0)");
    case RowFormat::kPorosity:
      return QFMT("(1X,20F6.4)");
    case RowFormat::kPermeability:
      return QFMT("(1X,20F6.2)");
    case RowFormat::kTransmissibility:
      break;
  }
  return QFMT("(1X,20F6.1)");
}

void write_gap(RunFiles& files) {
  files.report.write(formats::gap());
}

namespace {

void write_layer_header(RunFiles& files, int k) {
  files.report.write(formats::layer_header(), k);
}

void write_row(RunFiles& files, const real* values, int n, RowFormat row) {
  files.report.write(row_format(row), std::span<const real>(values, static_cast<std::size_t>(n)));
}

// A permeability is 0 or more: a negative one is refused at the line that gives it, before it
// turns into negative transmissibilities and NaN rates far from the deck.
void require_permeability(const RunFiles& files, RowFormat row, const char* name,
                          const real* values, int n) {
  // Only rows of the permeability format are checked; other arrays pass with any sign. Zero is
  // accepted, so a block can be closed to flow.
  if (row != RowFormat::kPermeability) return;
  for (int i = 0; i < n; ++i)
    if (values[i] < real(0.0)) {
      char text[32];
      std::snprintf(text, sizeof text, "%g", static_cast<double>(values[i]));
      throw files.deck.error(std::string("expected ") + name + " of 0 or more, found " + text);
    }
}

// One list-directed record of `n` reals into `values`.
void read_reals(Domain& s, RunFiles& files, const char* name, real* values, int n, RowFormat row) {
  // The check follows the read at once, while the deck still stands at the record the error should
  // point to. By then the values are already in the caller's storage.
  read_values(files, {{name, std::span<real>(values, static_cast<std::size_t>(n))}}, s.deck_lines);
  require_permeability(files, row, name, values, n);
}

// Layers 2..NZ of DX and DY are the layer-1 values, echoed row by row as they are copied.
void copy_layer_one_down(const Domain& s, RunFiles& files, Grid& a, RowFormat row) {
  // Layer 1 must be complete before this runs. With NZ = 1 the loop does nothing and prints no
  // header.
  for (int k = 2; k <= s.NZ; ++k) {
    write_layer_header(files, k);
    for (int j = 1; j <= s.NY; ++j) {
      for (int i = 1; i <= s.NX; ++i) a(i, j, k) = a(i, j, 1);
      write_row(files, &a(1, j, k), s.NX, row);
    }
  }
}

// Negative code: one value is read, checked as a list of one, and given to every block of the
// grid.
void read_uniform(Domain& s, RunFiles& files, Grid& a, const CodedArray& c) {
  real value = 0;
  read_values(files, {{c.text.name, value}}, s.deck_lines);
  require_permeability(files, c.text.row, c.text.name, &value, 1);
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) a(i, j, k) = value;
  write_gap(files);
  files.report.write(c.uniform, value);
}

// One value per column (DX), row (DY) or layer (the others), each to every block it covers.
void read_by_index(Domain& s, RunFiles& files, Grid& a, const CodedArray& c) {
  // The length of the record follows the layout: with NX = 10, NY = 5 and NZ = 3 it holds 10
  // values by column, 5 by row and 3 for the other layouts.
  const int n = c.layout == Layout::kByColumn ? s.NX : c.layout == Layout::kByRow ? s.NY : s.NZ;
  // One buffer serves the three layouts, so kMaxNX must cover NY and NZ as well as NX.
  std::array<real, kMaxNX> values{};
  read_reals(s, files, c.text.name, values.data(), n, c.text.row);
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) {
        const int index = c.layout == Layout::kByColumn ? i : c.layout == Layout::kByRow ? j : k;
        // Block indices start at 1, the buffer at 0.
        a(i, j, k) = values[static_cast<std::size_t>(index - 1)];
      }
  for (int index = 1; index <= n; ++index)
    files.report.write(c.per_index, index, values[static_cast<std::size_t>(index - 1)]);
}

// Positive code: values are read record by record and each is echoed right after it is read, so a
// listing cut short by a bad record shows the good ones before it. `code` matters to the
// permeability layout alone.
void read_distribution(Domain& s, RunFiles& files, Grid& a, const CodedArray& c, int code) {
  const RowFormat row = c.text.row;
  files.report.write(c.text.distribution);
  switch (c.layout) {
    case Layout::kByColumn:
      write_layer_header(files, 1);
      for (int j = 1; j <= s.NY; ++j) {
        read_reals(s, files, c.text.name, &a(1, j, 1), s.NX, row);
        write_row(files, &a(1, j, 1), s.NX, row);
      }
      copy_layer_one_down(s, files, a, row);
      return;
    case Layout::kByRow:
      // One record per column, holding that column's value in every row.
      write_layer_header(files, 1);
      for (int i = 1; i <= s.NX; ++i) {
        // A record here runs along J, which is not contiguous in the grid, so it is read into a
        // buffer and then spread over the rows.
        std::array<real, kMaxNY> column{};
        read_reals(s, files, c.text.name, column.data(), s.NY, row);
        for (int j = 1; j <= s.NY; ++j) a(i, j, 1) = column[static_cast<std::size_t>(j - 1)];
        // Layer 1 is echoed as it was read, one line per column, while the copied layers print one
        // line per row. With NX = 3 and NY = 2, layer 1 takes three lines of two values and layer
        // 2 two lines of three.
        write_row(files, column.data(), s.NY, row);
      }
      copy_layer_one_down(s, files, a, row);
      return;
    case Layout::kPermeability:
      // Code 1 skips this branch and falls through to the full layout below, one record for each
      // row of each layer.
      if (code >= 2) {
        // One record per layer, copied into every row of the layer.
        for (int k = 1; k <= s.NZ; ++k) {
          write_layer_header(files, k);
          std::array<real, kMaxNX> layer{};
          read_reals(s, files, c.text.name, layer.data(), s.NX, row);
          for (int j = 1; j <= s.NY; ++j) {
            std::copy_n(layer.begin(), s.NX, &a(1, j, k));
            write_row(files, &a(1, j, k), s.NX, row);
          }
        }
        return;
      }
      [[fallthrough]];
    case Layout::kByLayer:
      for (int k = 1; k <= s.NZ; ++k) {
        write_layer_header(files, k);
        for (int j = 1; j <= s.NY; ++j) {
          read_reals(s, files, c.text.name, &a(1, j, k), s.NX, row);
          write_row(files, &a(1, j, k), s.NX, row);
        }
      }
      return;
  }
}

}  // namespace

void write_layers(const Domain& s, RunFiles& files, const ArrayView& a, RowFormat row) {
  for (int k = 1; k <= s.NZ; ++k) {
    write_layer_header(files, k);
    for (int j = 1; j <= s.NY; ++j) write_row(files, &a(1, j, k), s.NX, row);
  }
}

void write_distribution(const Domain& s, RunFiles& files, const ArrayView& a, const ArrayText& t) {
  files.report.write(t.distribution);
  write_layers(s, files, a, t.row);
}

// The sign of `code` chooses the input form: below 0 one value for the grid, 0 one value per
// index, above 0 a distribution.
void read_coded_array(Domain& s, RunFiles& files, Grid& a, const CodedArray& c, int code) {
  if (code < 0)
    read_uniform(s, files, a, c);
  else if (code == 0)
    read_by_index(s, files, a, c);
  else
    read_distribution(s, files, a, c, code);
}

// Zero is valid and means that no records follow.
void require_count(const RunFiles& files, const std::string& what, int count) {
  if (count < 0)
    throw files.deck.error("expected a count of 0 or more for " + what + ", found " +
                           std::to_string(count));
}

namespace {

// Both ends are included: with a limit of 10, indices 1 and 10 pass, 0 and 11 are refused.
void require_index(const RunFiles& files, const ArrayText& t, const char* index, int value,
                   int max) {
  if (value < 1 || value > max)
    throw files.deck.error(std::string("expected ") + index + " from 1 to " + std::to_string(max) +
                           " for a " + t.name + " modification, found " + std::to_string(value));
}

}  // namespace

// Reads `count` records of I, J, K and a value. Indices and value are checked before the store, so
// a refused record changes nothing, though earlier ones have already been applied.
void read_node_modifications(Domain& s, RunFiles& files, const ArrayView& a, const ArrayText& t,
                             int count) {
  files.report.write(t.modification);
  const std::string name(t.name);
  // These words are also what check/position_keys.cpp matches: for DX this one gives the key
  // I_of_a_DX_modification. Rewording them requires the same change in that table's left column.
  const std::string i_name = "I of a " + name + " modification";
  const std::string j_name = "J of a " + name + " modification";
  const std::string k_name = "K of a " + name + " modification";
  const std::string v_name = "the new " + name + " value";
  for (int n = 0; n < count; ++n) {
    int i = 0, j = 0, k = 0;
    real value = 0;
    read_values(
        files,
        {{i_name.c_str(), i}, {j_name.c_str(), j}, {k_name.c_str(), k}, {v_name.c_str(), value}},
        s.deck_lines);
    require_index(files, t, "I", i, a.imax);
    require_index(files, t, "J", j, a.jmax);
    require_index(files, t, "K", k, a.kmax);
    require_permeability(files, t.row, t.name, &value, 1);
    // Applied at once, so a later record for the same block wins.
    a(i, j, k) = value;
    files.report.write(QFMT("(15X,3I5,5X,F14.4)"), i, j, k, a(i, j, k));
  }
}

// One record gives a count for each array of the group, then the reprint switch; the modifications
// follow, array by array. `group` and `arrays` must run in the same order, with at most kMaxGroup
// entries.
void read_group_modifications(Domain& s, RunFiles& files, std::string_view section,
                              std::span<const CodedArray> group, std::span<Grid* const> arrays) {
  constexpr int kMaxGroup = 4;
  const int n = static_cast<int>(group.size());
  skip_title(files, section, s.deck_lines);
  std::array<int, kMaxGroup> counts{};
  // The targets take pointers into these strings, so they sit in a fixed array where they cannot
  // move before the record is read.
  std::array<std::string, kMaxGroup> names;
  int reprint = 0;
  std::vector<recordio::Target> targets;
  for (int a = 0; a < n; ++a) {
    names[a] = std::string(group[a].text.name) + " modification count";
    targets.emplace_back(names[a].c_str(), counts[a]);
  }
  targets.emplace_back("reprint switch", reprint);
  s.deck_lines += files.deck.read_list(targets);
  // Every count is checked before the first modification is applied.
  for (int a = 0; a < n; ++a)
    require_count(files, std::string(group[a].text.name) + " modifications", counts[a]);
  for (int a = 0; a < n; ++a) {
    // An array with no modifications gets no heading and no reprint, even with the switch at 1.
    if (counts[a] == 0) continue;
    // The view carries the deck's own grid size, the limits the modification indices are checked
    // against.
    const ArrayView v = view(*arrays[a], s.NX, s.NY, s.NZ);
    read_node_modifications(s, files, v, group[a].text, counts[a]);
    if (reprint == 1) write_distribution(s, files, v, group[a].text);
  }
}

}  // namespace quelm::inline QUELM_PRECISION_NS::deck
