// Deck check: the whole deck read by the run's own readers, echoes sent to the null device,
// then a summary for a person or the parsed deck as JSON for tools.
#include "check/deck_check.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>
#include <utility>

#include "check/deck_warnings.h"
#include "check/output_obstacles.h"
#include "check/position_keys.h"
#include "deck/deck.h"
#include "deck/startup.h"
#include "recordio/recordio.h"

namespace quelm::inline QUELM_PRECISION_NS {

namespace {

using recordio::Status;
using recordio::Target;

// The readers echo on the report and the geometry reader writes the summary heading: during a
// check both go to the null device, so that no file is created or touched.
constexpr const char* kNullDevice = "/dev/null";

// Line number of the last line of the deck that holds anything but blanks: a valid deck ends
// after its last complete data period, trailing blank lines aside. Taken from the text the
// readers read, not from the file again.
int last_nonblank_line(std::string_view text) {
  int n = 0, last = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t nl = text.find('\n', pos);
    const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    ++n;
    if (text.substr(pos, end - pos).find_first_not_of(" \t\r") != std::string_view::npos) last = n;
    pos = end + 1;
  }
  return last;
}

CheckedWell capture_well(const Domain& s, int w) {
  CheckedWell c;
  const auto& id = s.WELLID[static_cast<std::size_t>(w - 1)];
  c.id = name_of(id);
  c.IW = s.IW(w);
  c.JW = s.JW(w);
  c.KTOP = s.KTOP(w);
  c.NLAY = s.NLAY(w);
  c.WTYPE = s.WTYPE(w);
  c.QOSP = s.QOSP(w);
  c.QWSP = s.QWSP(w);
  c.QGSP = s.QGSP(w);
  c.QTSP = s.QTSP(w);
  for (int m = 1; m <= kComponents; ++m) c.CINJ[static_cast<std::size_t>(m - 1)] = s.CINJ(w, m);
  for (int k = c.KTOP; k <= c.KTOP + c.NLAY - 1; ++k) {
    c.BHFP.push_back(s.BHFP(w, k));
    c.PID.push_back(s.PID(w, k));
  }
  return c;
}

CheckedPeriod capture_period(const Domain& s, int first_line, int last_line) {
  CheckedPeriod p;
  p.first_line = first_line;
  p.last_line = last_line;
  for (std::size_t n = 0; n < kPeriodFields.size(); ++n) {
    const PeriodField& f = kPeriodFields[n];
    if (f.integer != nullptr) p.values[n].integer = s.*f.integer;
    if (f.decimal != nullptr) p.values[n].decimal = s.*f.decimal;
  }
  if (s.NEWWELLS != 0)
    for (int w = 1; w <= s.NVW; ++w) p.wells.push_back(capture_well(s, w));
  return p;
}

// Every value the readers store, with where it stood, in the order read, and the sections of
// the deck in the order their title cards open them (a title card's own text is no value).
class PositionRecorder : public recordio::PositionSink {
 public:
  struct Entry {
    std::string name;
    int element = 0, count = 0, line = 0, first = 0, last = 0;
  };
  struct Section {
    std::string name;
    std::size_t first_entry = 0;  // the first value read in it
  };
  std::vector<Entry> entries;
  std::vector<Section> sections;
  void record(const recordio::ValuePosition& p) override {
    entries.push_back(
        {p.name != nullptr ? p.name : "?", p.element, p.count, p.line, p.first, p.last});
  }
  void section(std::string_view name, int /*line*/) override {
    sections.push_back({std::string(name), entries.size()});
  }
};

std::string index(int n) {
  // Appended piece by piece: GCC 12 reports a false -Wrestrict on "[" + std::string.
  std::string k = "[";
  k += std::to_string(n);
  k += ']';
  return k;
}

using Entries = std::vector<PositionRecorder::Entry>;

// Keys of the initial data: within a section, a name read by several statements gets the
// statement's occurrence, an array target its element; a table row is the occurrence.
void initial_positions(const PositionRecorder& recorded, std::size_t end, CheckedDeck& deck) {
  const Entries& entries = recorded.entries;
  using Id = std::pair<std::string, std::string>;  // (section, key of the name)
  std::vector<Id> ids(end);
  std::map<Id, int> statements;
  std::string section = "names";  // the two name records come before every title card
  auto opened = recorded.sections.begin();
  for (std::size_t n = 0; n < end; ++n) {
    for (; opened != recorded.sections.end() && opened->first_entry <= n; ++opened)
      section = opened->name;
    ids[n] = {section, position_key(entries[n].name)};
    if (entries[n].element == 0) ++statements[ids[n]];
  }
  std::map<Id, int> seen;
  for (std::size_t n = 0; n < end; ++n) {
    const auto& e = entries[n];
    const auto& [in_section, name] = ids[n];
    if (e.element == 0) ++seen[ids[n]];
    const int occurrence = seen[ids[n]] - 1;
    std::string key = in_section;
    if (key.rfind("tables.", 0) == 0) {
      key += index(occurrence) + "." + name;
    } else {
      key += '.';
      key += name;
      if (statements[ids[n]] > 1) key += index(occurrence);
    }
    if (e.count > 1) key += index(e.element);
    deck.positions.push_back({key, e.line, e.first, e.last});
  }
}

// Keys of one data period: its records by name, then per well of its definition, BHFP (with
// RW and SKIN) per completed layer and CINJ per component.
void period_positions(const Entries& entries, std::size_t begin, std::size_t end, int period,
                      CheckedDeck& deck) {
  const std::string prefix = "periods" + index(period);
  int well = -1;
  std::map<std::string, int> in_well;
  for (std::size_t n = begin; n < end; ++n) {
    const auto& e = entries[n];
    const std::string name = position_key(e.name);
    if (name == "WELLID") {
      ++well;
      in_well.clear();
    }
    std::string key = prefix;
    if (well >= 0) {
      key += ".wells" + index(well) + ".";
      key += name;
      const int c = in_well[name]++;
      if (name == "RW" || name == "SKIN" || name == "BHFP") key += index(c);
    } else {
      key += '.';
      key += name;
    }
    if (e.count > 1) key += index(e.element);
    deck.positions.push_back({key, e.line, e.first, e.last});
  }
}

}  // namespace

void check_deck(Domain& s, CheckedDeck& deck) {
  // Nothing the time step alone uses is sized: the check reads, it does not solve.
  s.sized_for_check = true;
  RunFiles files;
  PositionRecorder recorder;
  files.deck.open(kDeckName, Status::kOld);
  files.deck.set_position_sink(&recorder);
  deck.last_line = last_nonblank_line(files.deck.text());
  read_output_names(s, files);
  deck.report_name = name_of(s.REPORTNAME);
  deck.summary_name = name_of(s.SUMMARYNAME);
  files.report.open(kNullDevice, Status::kUnknown);
  files.summary.open(kNullDevice, Status::kUnknown);

  read_initial_data(s, files);
  deck.initial_data_lines = files.deck.line();
  const std::size_t initial_end = recorder.entries.size();
  std::vector<std::size_t> period_ends;
  // Every period to the end of the deck: the run needs at least one, and a period cut short by
  // the end of the file fails here with the message the run gives when it reaches it.
  do {
    const int first = files.deck.line() + 1;
    read_data_period(s, files);
    deck.periods.push_back(capture_period(s, first, files.deck.line()));
    period_ends.push_back(recorder.entries.size());
  } while (files.deck.line() < deck.last_line);
  files.deck.set_position_sink(nullptr);
  initial_positions(recorder, initial_end, deck);
  std::size_t begin = initial_end;
  for (std::size_t p = 0; p < period_ends.size(); ++p) {
    period_positions(recorder.entries, begin, period_ends[p], static_cast<int>(p), deck);
    begin = period_ends[p];
  }
}
int run_deck_check(bool json) {
  auto state = std::make_unique<Domain>();
  CheckedDeck deck;
  try {
    check_deck(*state, deck);
  } catch (const RunError& e) {
    std::fprintf(stderr, "quelm: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quelm: internal error: %s\n", e.what());
    return 1;
  }
  const std::string out = json ? deck_json(*state, deck) : deck_summary(*state, deck);
  std::fputs(out.c_str(), stdout);
  // After the summary; beside the JSON on standard error, so that the document stays whole.
  std::FILE* warnings = json ? stderr : stdout;
  for (const std::string& w : deck_warnings(*state, deck))
    std::fprintf(warnings, "quelm: warning: %s\n", w.c_str());
  // The folder as it is now, not the deck: a run here would refuse to start.
  if (const std::string why = first_output_obstacle(*state, deck); !why.empty())
    std::fprintf(warnings, "quelm: warning: a run in this folder would not start: %s\n",
                 why.c_str());
  return 0;
}

}  // namespace quelm::inline QUELM_PRECISION_NS
