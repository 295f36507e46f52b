// The document of `quelm --layouts`: the record layouts the writers use and the snapshot names,
// so that the results toolkit parses the outputs without restating them.
#include "output/layouts.h"

#include <array>
#include <string>
#include <string_view>

#include "recordio/recordio.h"
#include "state/json_writer.h"
#include "state/report_formats.h"
#include "state/run_files.h"
#include "state/version.h"

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

using recordio::Format;
using recordio::OutputUnit;

// The lines one statement of `format` writes without values, record ends dropped.
std::vector<std::string> lines_of(const Format& format) {
  std::string text;
  OutputUnit::format_records(format, {}, text);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

void strings(Json& j, std::string_view name, const std::vector<std::string>& v) {
  j.key(name);
  j.open('[');
  for (const std::string& s : v) j.value(std::string_view(s));
  j.close(']');
}

}  // namespace

std::string layouts_json() {
  Json j;
  j.open('{');
  j.member("format", std::string_view("quelm-layouts"));
  j.member("version", std::string_view(kVersion));

  // The summary table: the run title card, the title lines, the three column-heading lines.
  const Format title{layouts::kSummaryTitle};
  int heading_lines = 1;  // the title card
  const recordio::FormatText headings[] = {layouts::kSummaryTitle, layouts::kSummaryColumns1,
                                           layouts::kSummaryColumns2, layouts::kSummaryColumns3};
  for (const recordio::FormatText f : headings)
    heading_lines += static_cast<int>(lines_of(Format{f}).size());
  j.key("summary_table");
  j.open('{');
  strings(j, "title_lines", lines_of(title));
  j.member("heading_lines", heading_lines);
  j.member("line", std::string_view(layouts::kSummaryLine));
  j.member("line_values", layouts::kSummaryLineValues);
  j.close('}');

  j.key("summary_block");
  j.open('[');
  j.value(std::string_view(layouts::kSummaryBlockPart1));
  j.value(std::string_view(layouts::kSummaryBlockPart2));
  j.close(']');

  j.key("well_report");
  j.open('{');
  j.member("heading", std::string_view(layouts::kWellHeading));
  j.member("column_heading", std::string_view(layouts::kWellColumnHeading));
  j.member("row", std::string_view(layouts::kWellRow));
  j.member("totals", std::string_view(layouts::kWellTotals));
  j.close('}');

  j.key("maps");
  j.open('[');
  for (const MapLayout& m : report_map_layouts()) {
    j.open('{');
    j.member("name", std::string_view(m.name));
    j.member("heading", m.heading);
    j.member("row", m.row);
    j.member("layer_headers", m.layer_headers);
    j.key("layer_header");
    if (m.layer_headers)
      j.value(formats::layer_header().text());
    else
      j.null();
    j.member("label", std::string_view(m.label));
    j.member("unit", std::string_view(m.unit));
    j.close('}');
  }
  j.close(']');

  // Snapshot n is named prefix + suffixes[n - 1].
  const std::array<char, 2> prefix{'?', '?'};
  j.key("snapshot");
  j.open('{');
  j.member("prefix_chars", static_cast<int>(prefix.size()));
  j.key("suffixes");
  j.open('[');
  for (int n = 1; n <= kListedSnapshots; ++n)
    j.value(std::string_view(snapshot_file_name(prefix, n)).substr(prefix.size()));
  j.close(']');
  j.close('}');

  j.close('}');
  j.text += '\n';
  return j.text;
}

}  // namespace quelm::inline QUELM_PRECISION_NS
