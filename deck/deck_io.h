// Record helpers shared by the deck readers: title cards and list-directed records, each
// adding the physical deck lines it consumed to the caller's line counter.
#pragma once

#include <array>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "recordio/recordio.h"
#include "state/report_formats.h"
#include "state/run_files.h"

namespace quelm::inline QUELM_PRECISION_NS::deck {

// A title card: one record read as forty two-character items (80 columns of free text). It
// opens a section of the deck, named as the deck check names the values read in it ("grid",
// "rock", "tables.oil", ...); the title cards so give the order of the sections as read.
inline void read_title(RunFiles& files, std::string_view section, std::array<char, 80>& title,
                       int& counter) {
  counter += files.deck.read_heading(
      formats::title_card(), {recordio::Target::items("title card", title.data(), 2, 40)}, section);
}

// A title card whose text is not kept.
inline void skip_title(RunFiles& files, std::string_view section, int& counter) {
  std::array<char, 80> title{};
  read_title(files, section, title, counter);
}

// A real as a message shows it: the shortest "%g" text of its value.
inline std::string real_text(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// One list-directed record.
inline void read_values(RunFiles& files, std::initializer_list<recordio::Target> targets,
                        int& counter) {
  counter += files.deck.read_list(targets);
}

}  // namespace quelm::inline QUELM_PRECISION_NS::deck
