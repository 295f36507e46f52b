// quelm --layouts: the record layouts the writers use and the snapshot names, as the results
// toolkit reads them.
#include "output/layouts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "output/well_report.h"
#include "recordio/recordio.h"
#include "state/run_files.h"
#include "state/simulation_state.h"
#include "state/version.h"
#include "support/test_support.h"

namespace quelm {
namespace {

// A format as a JSON string member value: quotes and backslashes escaped.
std::string json_string(std::string_view text) {
  std::string q = "\"";
  for (char c : text) {
    // The escape goes in ahead of the character itself, so a"b comes out as "a\"b". Every other
    // character passes unchanged, so this helper suits only text without control characters.
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  q += '"';
  return q;
}

TEST(LayoutsTest, TheProgramPrintsTheWritersFormats) {
  testing::ScratchDir dir;  // no deck needed
  const testing::RunResult run = testing::run_quelm_in(dir.path(), "--layouts");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& json = run.out;
  // The search text includes the enclosing quotes, so a format has to appear as a whole JSON
  // string and not as a piece of a longer one.
  for (const char* f : {layouts::kSummaryLine, layouts::kSummaryBlockPart1,
                        layouts::kSummaryBlockPart2, layouts::kWellHeading,
                        layouts::kWellColumnHeading, layouts::kWellRow, layouts::kWellTotals})
    EXPECT_NE(json.find(json_string(f)), std::string::npos) << f;
  for (const MapLayout& m : report_map_layouts()) {
    // Left without a closing brace because label and unit follow in the same object. Member order
    // and the absence of blanks count, since this is a plain text match.
    const std::string entry = "{\"name\":" + json_string(m.name) +
                              ",\"heading\":" + json_string(m.heading) +
                              ",\"row\":" + json_string(m.row) +
                              ",\"layer_headers\":" + (m.layer_headers ? "true" : "false");
    EXPECT_NE(json.find(entry), std::string::npos) << m.name;
    const std::string words =
        ",\"label\":" + json_string(m.label) + ",\"unit\":" + json_string(m.unit) + "}";
    // Starting at this map's entry keeps an equal label and unit of an earlier map from matching.
    // If the entry was not found, the start is npos and this check fails too.
    EXPECT_NE(json.find(words, json.find(entry)), std::string::npos) << m.name;
  }
  // Without a fixed count the loop above would pass on an empty list.
  EXPECT_EQ(report_map_layouts().size(), 8u);
  EXPECT_NE(json.find("\"version\":\"" + std::string(kVersion) + "\""), std::string::npos);
  EXPECT_NE(json.find("\"line_values\":13"), std::string::npos);
  EXPECT_EQ(run.out.back(), '\n');
  EXPECT_FALSE(dir.exists("OTNAM.TXT"));
}

// The heading line count and title lines the toolkit is given are those the writer writes.
TEST(LayoutsTest, SummaryHeadingCountsMatchTheWrittenHeading) {
  testing::ScratchDir dir;
  auto s = std::make_unique<Domain>();
  s->RUNTITLE.fill(' ');
  {
    // The inner block ends the unit's lifetime before RUN.SUM is read back.
    recordio::OutputUnit out;
    out.open((dir.path() / "RUN.SUM").string(), recordio::Status::kUnknown);
    write_summary_heading(*s, out);
  }
  const std::vector<std::string> lines = testing::lines_of(dir.read("RUN.SUM"));
  const std::string json = layouts_json();
  // The comma ends the number, so a count of 5 cannot match 50.
  EXPECT_NE(json.find("\"heading_lines\":" + std::to_string(lines.size()) + ","),
            std::string::npos);
  // Stops here on a shorter heading, because lines[4] is read below.
  ASSERT_GE(lines.size(), 5u);
  std::string title = "\"title_lines\":[";
  for (std::size_t n = 1; n <= 4; ++n) {
    title += n > 1 ? "," : "";
    title += json_string(lines[n]);
  }
  EXPECT_NE(json.find(title + "]"), std::string::npos) << json.substr(0, 400);
}

// Snapshot n is the prefix and the n-th suffix, by the writer's naming rule, through 999.
TEST(LayoutsTest, SnapshotSuffixesFollowTheNamingRule) {
  const std::string json = layouts_json();
  const std::array<char, 2> prefix{'A', 'B'};
  std::string suffixes = "\"snapshot\":{\"prefix_chars\":2,\"suffixes\":[";
  for (int n = 1; n <= kListedSnapshots; ++n) {
    suffixes += n > 1 ? "," : "";
    // Dropping the two prefix characters turns ABSO01.DAT into SO01.DAT.
    suffixes += json_string(snapshot_file_name(prefix, n).substr(2));
  }
  // The closing bracket makes the list end exactly at kListedSnapshots.
  EXPECT_NE(json.find(suffixes + "]}"), std::string::npos);
  for (const auto& [n, name] : {std::pair{1, "ABSO01.DAT"}, std::pair{40, "ABSO40.DAT"},
                                std::pair{41, "ABSO41.DAT"}, std::pair{100, "ABSO100.DAT"}}) {
    EXPECT_EQ(snapshot_file_name(prefix, n), name);
    EXPECT_TRUE(is_snapshot_name(name, prefix)) << name;
  }
  // In turn: number zero, a needless leading zero, a single digit, another prefix, another
  // extension.
  for (const char* not_one : {"ABSO00.DAT", "ABSO001.DAT", "ABSO1.DAT", "ACSO01.DAT", "ABSO01.TXT"})
    EXPECT_FALSE(is_snapshot_name(not_one, prefix)) << not_one;
}

}  // namespace
}  // namespace quelm
