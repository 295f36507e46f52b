// The history file's header and records.
#include "output/history_file.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>

#include "state/run_files.h"
#include "state/well_types.h"

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

// clang-format off
constexpr const char* kFixedNames[kHistFixedColumns] = {
    "step",
    "time (d)",
    "step size (d)",
    "pore volumes injected (PV)",
    "average pressure (psia)",
    "injector-producer pressure difference (psi)",
    "KFAC average",
    "KFAC largest",
    "oil in place (STB)",
    "water in place (STB)",
    "gas in place (MSCF)",
    "oil balance error (%)",
    "water balance error (%)",
    "gas balance error (%)",
    "nutrient in solution (g)",
    "nutrient injected (g)",
    "nutrient produced (g)",
    "nutrient consumed (g)",
    "nutrient end terms (g)",
    "nutrient volume change (g)",
    "nutrient cut to zero (g)",
    "nutrient balance error (g)",
    "nutrient balance error (%)",
    "microbes in solution (g)",
    "microbes retained (g)",
    "microbes injected (g)",
    "microbes produced (g)",
    "microbes grown (g)",
    "microbes decayed (g)",
    "microbes deposited (g)",
    "microbes released (g)",
    "microbes end terms (g)",
    "microbes volume change (g)",
    "microbes cut to zero (g)",
    "microbes retention (g)",
    "microbes balance error (g)",
    "microbes balance error (%)",
    "microbial gas rate (SCF/D)",
    "microbial gas generated (SCF)",
};
// A producer's and an injector's names of the same columns.
constexpr const char* kProducerNames[kHistoryWellColumns] = {
    "bottom-hole pressure (psia)",
    "oil rate (STB/D)",
    "water rate (STB/D)",
    "gas rate (MSCF/D)",
    "oil cumulative (STB)",
    "water cumulative (STB)",
    "gas cumulative (MSCF)",
    "nutrient produced concentration (mg/ml)",
    "microbes produced concentration (mg/ml)",
    "nutrient produced (g)",
    "microbes produced (g)",
};
constexpr const char* kInjectorNames[kHistoryWellColumns] = {
    "bottom-hole pressure (psia)",
    "oil rate (STB/D)",
    "water rate (STB/D)",
    "gas rate (MSCF/D)",
    "oil cumulative (STB)",
    "water cumulative (STB)",
    "gas cumulative (MSCF)",
    "nutrient injected concentration (mg/ml)",
    "microbes injected concentration (mg/ml)",
    "nutrient injected (g)",
    "microbes injected (g)",
};
// clang-format on

// A header field, quoted when it holds a comma or a quote (a well name may).
void append_field(std::string& line, std::string_view text) {
  if (!line.empty()) line += ',';
  if (text.find_first_of(",\"") == std::string_view::npos) {
    line += text;
    return;
  }
  line += '"';
  for (const char c : text) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

// The shortest text that reads back to the value (an integer as an integer).
int number_text(std::array<char, 32>& text, double value, HistoryValue kind) {
  char* const first = text.data();
  char* const last = first + text.size();
  switch (kind) {
    case HistoryValue::kInteger:
      return static_cast<int>(std::to_chars(first, last, static_cast<long long>(value)).ptr -
                              first);
    case HistoryValue::kReal:
      return static_cast<int>(std::to_chars(first, last, to_real(value)).ptr - first);
    case HistoryValue::kDouble:
      break;
  }
  return static_cast<int>(std::to_chars(first, last, value).ptr - first);
}

}  // namespace

void write_history_header(Domain& s, recordio::OutputUnit& out) {
  RunHistory& h = s.history;
  std::string& line = h.line;
  line.clear();
  for (const char* name : kFixedNames) append_field(line, name);
  for (int w = 1; w <= s.NVW; ++w) {
    const auto slot = static_cast<std::size_t>(w - 1);
    const std::string id = name_of(s.WELLID[slot]);
    const char* const* names = is_injector(s.WTYPE(w)) ? kInjectorNames : kProducerNames;
    for (int c = 0; c < kHistoryWellColumns; ++c) append_field(line, id + " " + names[c]);
    h.header_ids[slot] = s.WELLID[slot];
    h.header_types[slot] = s.WTYPE(w);
  }
  h.header_wells = s.NVW;
  h.columns = kHistFixedColumns + s.NVW * kHistoryWellColumns;
  std::fill(h.text_size.begin(), h.text_size.end(), std::uint8_t{0});  // the columns move
  out.write(QFMT("(A)"), std::string_view(line));
  // Room for the records: every column's widest text and its comma, and the copy's slack.
  const std::size_t room =
      (std::tuple_size_v<std::array<char, 32>> + 1) * static_cast<std::size_t>(h.columns + 1);
  if (line.size() < room) line.resize(room);
}

void write_history_record(Domain& s, recordio::OutputUnit& out) {
  RunHistory& h = s.history;
  bool same_wells = h.header_wells == s.NVW;
  for (int w = 1; same_wells && w <= s.NVW; ++w) {
    const auto slot = static_cast<std::size_t>(w - 1);
    same_wells = h.header_ids[slot] == s.WELLID[slot] && h.header_types[slot] == s.WTYPE(w);
  }
  if (!same_wells) write_history_header(s, out);
  // The record is built in the line's storage, which holds the widest text of every column.
  char* const first = h.line.data();
  char* p = first;
  for (int c = 0; c < h.columns; ++c) {
    const auto n = static_cast<std::size_t>(c);
    const double v = h.values[n];
    if (h.text_size[n] == 0 ||
        std::bit_cast<std::uint64_t>(v) != std::bit_cast<std::uint64_t>(h.text_value[n])) {
      h.text_size[n] = static_cast<std::uint8_t>(number_text(h.text[n], v, h.kind[n]));
      h.text_value[n] = v;
    }
    if (c > 0) *p++ = ',';
    std::memcpy(p, h.text[n].data(), h.text[n].size());  // a fixed-size copy; the size counts
    p += h.text_size[n];
  }
  out.write(QFMT("(A)"), std::string_view(first, static_cast<std::size_t>(p - first)));
  // Each record goes to the file by itself: a reader following the run sees every step, and a
  // run killed mid-write can cut at most the record being written.
  out.flush();
  h.written_step = h.gathered_step;
}

}  // namespace quelm::inline QUELM_PRECISION_NS
