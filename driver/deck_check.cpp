// Deck check: the whole deck read by the run's own readers, echoes sent to the null device,
// then a summary for a person or the parsed deck as JSON for tools.
#include "driver/deck_check.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>
#include <utility>

#include "driver/startup.h"
#include "recordio/recordio.h"
#include "wells/wells.h"

namespace quelm::inline QUELM_PRECISION_NS {

namespace {

using recordio::Status;
using recordio::Target;

// The readers echo on the report and the geometry reader writes the summary heading: during a
// check both go to the null device, so that no file is created or touched.
constexpr const char* kNullDevice = "/dev/null";

// The domain keeps its texts in fixed-size character arrays, so the length is passed along instead
// of relying on a terminating zero.
std::string trimmed(const char* data, std::size_t n) {
  return recordio::trim_name(std::string_view(data, n));
}

// Line number of the last line of the deck that holds anything but blanks: a valid deck ends
// after its last complete data period, trailing blank lines aside.
int last_nonblank_line(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::string line;
  int n = 0, last = 0;
  // Physical lines are counted from 1, blank ones included, so that the result can be compared
  // with the deck reader's own line number. A file of 40 lines whose last three are blank gives
  // 37, and a file with nothing but blanks gives 0.
  while (std::getline(in, line)) {
    ++n;
    // The carriage return counts as blank because a file with CRLF line ends leaves one at the end
    // of each line read here.
    if (line.find_first_not_of(" \t\r") != std::string::npos) last = n;
  }
  return last;
}

// Copies the well out of the domain, because the next well definition is read into the same arrays
// and would overwrite it.
CheckedWell capture_well(const Domain& s, int w) {
  CheckedWell c;
  const auto& id = s.WELLID[static_cast<std::size_t>(w - 1)];
  c.id = trimmed(id.data(), id.size());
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
  // Only the completed layers are kept, so element 0 belongs to layer KTOP: with KTOP 3 and NLAY 2
  // the two elements are layers 3 and 4. The position keys number the layers in the same way.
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
  p.NEWWELLS = s.NEWWELLS;
  p.NSTEP = s.NSTEP;
  p.WELLREP = s.WELLREP;
  p.STEPREP = s.STEPREP;
  p.PRINT_P = s.PRINT_P;
  p.PRINT_SO = s.PRINT_SO;
  p.PRINT_SW = s.PRINT_SW;
  p.PRINT_SG = s.PRINT_SG;
  p.PRINT_PBUB = s.PRINT_PBUB;
  p.PRINT_CONC = s.PRINT_CONC;
  p.KMIC = s.KMIC;
  p.DELT0 = s.DELT0;
  p.DTMIN = s.DTMIN;
  p.DTMAX = s.DTMAX;
  // An empty well list therefore has two meanings, told apart by NEWWELLS: 0 means the earlier
  // wells carry on, any other value means a new definition without wells. The summary and the JSON
  // both test NEWWELLS before looking at the list.
  if (s.NEWWELLS != 0)
    for (int w = 1; w <= s.NVW; ++w) p.wells.push_back(capture_well(s, w));
  return p;
}

// --- summary --------------------------------------------------------------------------------

std::string short_real(double v) {
  // Six significant digits at most, so 1000000 prints as 1e+06. This suits the summary only; the
  // JSON writes reals with enough digits to recover them.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Covers the same nine codes as the BLOCK lines of the well reader. An unlisted code does not fail
// the check, it is merely shown as unknown next to its number.
const char* well_kind(int type) {
  switch (type) {
    case 1:
      return "rate producer";
    case 2:
      return "water injector";
    case 3:
      return "gas injector";
    case -1:
      return "pressure producer (explicit)";
    case -2:
      return "pressure water injector (explicit)";
    case -3:
      return "pressure gas injector (explicit)";
    case -11:
      return "pressure producer (implicit)";
    case -12:
      return "pressure water injector (implicit)";
    case -13:
      return "pressure gas injector (implicit)";
    default:
      return "unknown type";
  }
}

// --- JSON -----------------------------------------------------------------------------------

// A small writer of one JSON document: members and elements are separated as they come.
class Json {
 public:
  // The document so far. It is complete only when each open has been matched by a close with the
  // right bracket, which the class leaves to its caller.
  std::string text;

  // One flag is enough for any nesting depth, without a stack. A fresh bracket sets it, so the
  // first item inside gets no comma, and close clears it, since the enclosing list then holds at
  // least one item. Writing {"a":1,"b":[2,3]} puts commas only before "b" and 3.
  void open(char c) {
    separate();
    text += c;
    first_ = true;
  }
  void close(char c) {
    text += c;
    first_ = false;
  }
  void key(std::string_view k) {
    separate();
    string(k);
    text += ':';
    first_ = true;  // the value follows without a separator
  }
  void value(int v) {
    separate();
    text += std::to_string(v);
  }
  void value(real v) {
    separate();
    // JSON has no notation for infinities or NaN, so such a value becomes null and the document
    // stays parseable.
    if (!std::isfinite(v)) {
      text += "null";
      return;
    }
    // Enough digits to read the same real back: 9 for a float, 17 for a double.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*g", std::numeric_limits<real>::max_digits10, double(v));
    text += buf;
  }
  void value(std::string_view v) {
    separate();
    string(v);
  }
  void null() {
    separate();
    text += "null";
  }
  // The type of v selects the value overload, so texts are passed as string_view and numbers as
  // int or real.
  template <class T>
  void member(std::string_view k, const T& v) {
    key(k);
    value(v);
  }

 private:
  // Called before every key, value and opening bracket but not before a closing one, so no comma
  // is left dangling at the end of a list.
  void separate() {
    if (!first_) text += ',';
    first_ = false;
  }
  // Writes the quoted text without a separator; key and value have already dealt with that.
  void string(std::string_view v) {
    text += '"';
    for (const char c : v) {
      if (c == '"' || c == '\\') {
        text += '\\';
        text += c;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        text += buf;
      } else {
        text += c;
      }
    }
    text += '"';
  }
  // Starts true so that the outermost bracket is not preceded by a comma.
  bool first_ = true;
};

// A grid-shaped array as [K][J][I] nested lists over ni x nj x nk entries.
template <class A>
void grid_member(Json& j, std::string_view name, const A& a, int ni, int nj, int nk) {
  // The domain arrays count from 1 and the JSON lists from 0, so block (I, J, K) is found at
  // [K-1][J-1][I-1]. The extents are given by the caller because they are those of the grid in
  // use, or one larger for faces.
  j.key(name);
  j.open('[');
  for (int k = 1; k <= nk; ++k) {
    j.open('[');
    for (int jj = 1; jj <= nj; ++jj) {
      j.open('[');
      for (int i = 1; i <= ni; ++i) j.value(a(i, jj, k));
      j.close(']');
    }
    j.close(']');
  }
  j.close(']');
}

template <std::size_t N>
void rows_member(Json& j, std::string_view name, const std::array<real, N>& a, int n) {
  j.key(name);
  j.open('[');
  // The row count limits the output to the rows in use, and the second test keeps the index inside
  // the array whatever the count says.
  for (int r = 0; r < n && r < static_cast<int>(N); ++r) j.value(a[static_cast<std::size_t>(r)]);
  j.close(']');
}

void list_member(Json& j, std::string_view name, const std::vector<real>& v) {
  j.key(name);
  j.open('[');
  for (const real x : v) j.value(x);
  j.close(']');
}

using TableColumn = std::pair<std::string_view, const std::array<real, kMaxTableRows>*>;

// One table: its row count and each column as read (or as derived, for the slopes).
void table_member(Json& j, std::string_view name, int rows,
                  std::initializer_list<TableColumn> columns) {
  j.key(name);
  j.open('{');
  j.member("rows", rows);
  for (const auto& [column, values] : columns) rows_member(j, column, *values, rows);
  j.close('}');
}

void tables_json(Json& j, const Domain& s) {
  j.key("tables");
  j.open('{');
  const RockFluidTable& rf = s.rockfluid;
  table_member(j, "rockfluid", rf.n,
               {{"SAT", &rf.SAT},
                {"KRO", &rf.KRO},
                {"KRW", &rf.KRW},
                {"KRG", &rf.KRG},
                {"PCOW", &rf.PCOW},
                {"PCGO", &rf.PCGO}});
  // RSO and RSW as stored: SCF/STB times 0.17809.
  const OilTable& o = s.oil;
  table_member(j, "oil", o.n,
               {{"P", &o.P},
                {"MUO", &o.MUO},
                {"BO", &o.BO},
                {"RSO", &o.RSO},
                {"DBODP", &o.DBODP},
                {"DRSODP", &o.DRSODP}});
  const WaterTable& w = s.water;
  table_member(j, "water", w.n,
               {{"P", &w.P},
                {"MUW", &w.MUW},
                {"BW", &w.BW},
                {"RSW", &w.RSW},
                {"DBWDP", &w.DBWDP},
                {"DRSWDP", &w.DRSWDP}});
  const GasTable& g = s.gas;
  table_member(j, "gas", g.n,
               {{"P", &g.P}, {"MUG", &g.MUG}, {"BG", &g.BG}, {"CR", &g.CR}, {"DBGDP", &g.DBGDP}});
  // The bubble-point values and the densities sit directly in the tables object, beside the tables
  // themselves. Their position keys take the plain "tables" section for the same reason, giving
  // for example tables.PBINIT.
  j.member("PBINIT", s.PBINIT);
  j.member("MUOSLP", s.MUOSLP);
  j.member("BOSLP", s.BOSLP);
  j.member("RSOSLP", s.RSOSLP);
  j.member("PTABMAX", s.PTABMAX);
  j.member("PBFIX", s.PBFIX);
  j.member("RHOO", s.RHOO);
  j.member("RHOW", s.RHOW);
  j.member("RHOG", s.RHOG);
  j.close('}');
}

void microbial_json(Json& j, const Domain& s) {
  j.key("microbial");
  // The same flag decides whether the list of sections contains "microbial", so the null here goes
  // with the absence of position keys for that section.
  if (!s.microbial_read) {
    j.null();
    return;
  }
  j.open('{');
  const std::pair<const char*, real> constants[] = {
      {"RHOMIC", s.RHOMIC},   {"YIELD", s.YIELD},     {"GASNUT", s.GASNUT}, {"KCLOG", s.KCLOG},
      {"KDECLOG", s.KDECLOG}, {"DECLEXP", s.DECLEXP}, {"PHITHR", s.PHITHR}, {"PERMFAC", s.PERMFAC},
      {"KDECAY", s.KDECAY},   {"KHALF", s.KHALF},     {"MUMAX", s.MUMAX},   {"CHEMO", s.CHEMO},
      {"ALPHAL", s.ALPHAL},   {"ALPHAT", s.ALPHAT},   {"TUMBLE", s.TUMBLE}};
  for (const auto& [name, v] : constants) j.member(name, v);
  // DISP[direction x, y, z][component nutrient, microbe]
  j.key("DISP");
  j.open('[');
  for (int d = 1; d <= 3; ++d) {
    j.open('[');
    for (int m = 1; m <= kComponents; ++m) j.value(s.DISP(d, m));
    j.close(']');
  }
  j.close(']');
  j.close('}');
}

void period_json(Json& j, const CheckedPeriod& p) {
  j.open('{');
  j.member("first_line", p.first_line);
  j.member("last_line", p.last_line);
  const std::pair<const char*, int> ints[] = {
      {"NEWWELLS", p.NEWWELLS},     {"NSTEP", p.NSTEP},       {"WELLREP", p.WELLREP},
      {"STEPREP", p.STEPREP},       {"PRINT_P", p.PRINT_P},   {"PRINT_SO", p.PRINT_SO},
      {"PRINT_SW", p.PRINT_SW},     {"PRINT_SG", p.PRINT_SG}, {"PRINT_PBUB", p.PRINT_PBUB},
      {"PRINT_CONC", p.PRINT_CONC}, {"KMIC", p.KMIC}};
  for (const auto& [name, v] : ints) j.member(name, v);
  j.member("DELT0", p.DELT0);
  j.member("DTMIN", p.DTMIN);
  j.member("DTMAX", p.DTMAX);
  j.key("wells");
  if (p.NEWWELLS == 0) {
    j.null();  // the wells of the previous definition stay in use
  } else {
    j.open('[');
    for (const CheckedWell& w : p.wells) {
      j.open('{');
      j.member("WELLID", std::string_view(w.id));
      j.member("IW", w.IW);
      j.member("JW", w.JW);
      j.member("KTOP", w.KTOP);
      j.member("NLAY", w.NLAY);
      j.member("WTYPE", w.WTYPE);
      j.member("QOSP", w.QOSP);
      j.member("QWSP", w.QWSP);
      j.member("QGSP", w.QGSP);
      j.member("QTSP", w.QTSP);
      j.key("CINJ");
      j.open('[');
      for (const real c : w.CINJ) j.value(c);
      j.close(']');
      list_member(j, "BHFP", w.BHFP);
      list_member(j, "PID", w.PID);
      j.close('}');
    }
    j.close(']');
  }
  j.close('}');
}

// --- positions ------------------------------------------------------------------------------

// Every value the readers store, with where it stood, in the order read.
class PositionRecorder : public recordio::PositionSink {
 public:
  // The name is copied into a string, so an entry does not depend on how long the reader keeps its
  // own. Element is the index within an array target, from 0, and count the size of that target.
  struct Entry {
    std::string name;
    int element = 0, count = 0, line = 0, first = 0, last = 0;
  };
  std::vector<Entry> entries;
  void record(const recordio::ValuePosition& p) override {
    entries.push_back(
        {p.name != nullptr ? p.name : "?", p.element, p.count, p.line, p.first, p.last});
  }
};

// Title cards are recorded under either spelling. They only mark where a section begins and get no
// position of their own in the output.
bool is_title(const PositionRecorder::Entry& e) {
  return e.name == "title card" || e.name == "the title card";
}

// A target's name as a key: the value-tree name where one exists, otherwise the words of the
// name joined by underscores ("KX input code" -> "KX_input_code").
std::string key_name(const std::string& name) {
  // These names are matched whole and come first, so that the key agrees with the member name used
  // in the JSON. "snapshot interval" becomes "interval", where the general rule below would give
  // "snapshot_interval".
  static const std::pair<const char*, const char*> renamed[] = {
      {"the report file name", "report"},
      {"the summary file name", "summary"},
      {"the snapshot prefix", "prefix"},
      {"snapshot interval", "interval"},
      {"pressure", "P"},
      {"convergence-message interval", "lsor_interval"},
      {"coefficient-listing interval", "coefficient_interval"},
      {"block-property listing interval", "block_property_interval"},
      {"transmissibility listing switch", "transmissibility_switch"},
      {"debug switch", "debug"},
      {"solution method code", "METHOD"}};
  for (const auto& [from, to] : renamed)
    if (name == from) return to;
  std::string k;
  bool gap = false;
  for (const char c : name) {
    const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!word) {
      // A gap is remembered only once the key has some text, and the underscore is written when
      // the next word character arrives. Leading and trailing punctuation thus leaves no trace,
      // and a run of it yields one underscore.
      gap = !k.empty();
      continue;
    }
    if (gap) k += '_';
    gap = false;
    k += c;
  }
  return k;
}

std::string index(int n) {
  return "[" + std::to_string(n) + "]";
}

// Section keys of the initial data, one per title card in deck order; the optional sections
// are there when their switch asked for them.
std::vector<std::string> initial_sections(const Domain& s) {
  // This list must follow the title cards exactly as the readers consume them, because each card
  // simply moves on to the next entry. The table part, for example, reads rock-fluid, bubble
  // point, oil, water, gas and densities, hence its six entries. A title added to or removed from
  // a reader without a change here would shift the section of every value after it.
  std::vector<std::string> v = {"grid", "switches"};
  if (s.KSNAP == 1) v.push_back("snapshots");
  for (const char* k : {"grid", "grid", "grid", "rock", "rock"}) v.push_back(k);
  // The zeroing records have a title of their own, ahead of the title of the node modifications,
  // so KZERO 1 produces two entries with the same section.
  if (s.KZERO == 1) v.push_back("transmissibility");
  for (const char* k : {"transmissibility", "tables.rockfluid", "tables", "tables.oil",
                        "tables.water", "tables.gas", "tables"})
    v.push_back(k);
  if (s.microbial_read) v.push_back("microbial");
  for (const char* k : {"initial", "run_control", "run_control", "run_control", "run_control"})
    v.push_back(k);
  return v;
}

using Entries = std::vector<PositionRecorder::Entry>;

// Keys of the initial data: within a section, a name read by several statements gets the
// statement's occurrence, an array target its element; a table row is the occurrence.
void initial_positions(const Domain& s, const Entries& entries, std::size_t end,
                       CheckedDeck& deck) {
  const std::vector<std::string> sections = initial_sections(s);
  // Two passes are needed, because a key carries an occurrence number only if its name is read
  // more than once in the section, which is unknown until all entries have been counted.
  std::vector<std::string> section_of(end);
  std::map<std::pair<std::string, std::string>, int> statements;  // (section, name) -> count
  int titles = 0;
  // Entries before the first title card are the output file names, read ahead of the initial data.
  std::string section = "names";
  for (std::size_t n = 0; n < end; ++n) {
    const auto& e = entries[n];
    if (is_title(e) && e.element == 0) {
      // Further titles than the list foresees fall back to the section "deck" instead of indexing
      // past its end.
      section = titles < static_cast<int>(sections.size()) ? sections[titles] : "deck";
      ++titles;
    }
    section_of[n] = section;
    if (e.element == 0) ++statements[{section, e.name}];
  }
  std::map<std::pair<std::string, std::string>, int> seen;
  for (std::size_t n = 0; n < end; ++n) {
    const auto& e = entries[n];
    if (is_title(e)) continue;
    const std::pair<std::string, std::string> id{section_of[n], e.name};
    // Element 0 opens a new occurrence and the remaining elements of the same array share it. If a
    // 3-element target is read twice in a section, the second reading gives occurrence 1 with
    // elements 0 to 2.
    if (e.element == 0) ++seen[id];
    const int occurrence = seen[id] - 1;
    std::string key = section_of[n];
    // Table rows are always numbered, even if there is just one, so the third pressure of the oil
    // table is tables.oil[2].P. Elsewhere the number appears only for repeated names.
    if (key.rfind("tables.", 0) == 0) {
      key += index(occurrence) + "." + key_name(e.name);
    } else {
      key += "." + key_name(e.name);
      if (statements[id] > 1) key += index(occurrence);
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
  // Stays at -1 until the first WELLID, so the records ahead of the wells get keys directly under
  // the period. Each WELLID starts the next well and resets the per-name counts.
  int well = -1;
  std::map<std::string, int> in_well;
  for (std::size_t n = begin; n < end; ++n) {
    const auto& e = entries[n];
    if (is_title(e)) continue;
    if (e.name == "WELLID") {
      ++well;
      in_well.clear();
    }
    std::string key = prefix;
    if (well >= 0) {
      key += ".wells" + index(well) + ".";
      // Turns the component digit in the name into an index from 0, so CINJ(1) becomes CINJ[0],
      // matching the CINJ list in the JSON.
      if (e.name.rfind("CINJ(", 0) == 0 && e.name.size() == 7) {
        key += "CINJ" + index(e.name[5] - '1');
      } else {
        key += key_name(e.name);
        const int c = in_well[e.name]++;
        // These three are read once per completed layer, so their count within the well is the
        // layer's offset from KTOP. The second BHFP of the first well in the first period becomes
        // periods[0].wells[0].BHFP[1].
        if (e.name == "RW" || e.name == "SKIN" || e.name == "BHFP") key += index(c);
      }
    } else {
      key += "." + key_name(e.name);
    }
    if (e.count > 1) key += index(e.element);
    deck.positions.push_back({key, e.line, e.first, e.last});
  }
}

}  // namespace

// Reads the deck from start to end into the domain and fills the CheckedDeck along the way. A
// reader's error passes through to the caller, leaving the result partly filled. The position keys
// are built last, since they depend on switches found in the deck.
void check_deck(Domain& s, CheckedDeck& deck) {
  RunFiles files;
  PositionRecorder recorder;
  files.deck.open(kDeckName, Status::kOld);
  // Attached before the first read so that the file names are recorded too.
  files.deck.set_position_sink(&recorder);
  deck.last_line = last_nonblank_line(kDeckName);
  read_output_names(s, files);
  deck.report_name = name_of(s.REPORTNAME);
  deck.summary_name = name_of(s.SUMMARYNAME);
  // The names have been read by now but are only reported; opening the null device in their place
  // keeps the files they refer to untouched.
  files.report.open(kNullDevice, Status::kUnknown);
  files.summary.open(kNullDevice, Status::kUnknown);

  read_initial_data(s, files);
  deck.initial_data_lines = files.deck.line();
  // The recorder holds one continuous list, so these sizes mark the boundaries: entries below
  // initial_end belong to the initial data, and each period owns those from the previous mark up
  // to its own.
  const std::size_t initial_end = recorder.entries.size();
  std::vector<std::size_t> period_ends;
  // Every period to the end of the deck: the run needs at least one, and a period cut short by
  // the end of the file fails here with the message the run gives when it reaches it.
  do {
    const int first = files.deck.line() + 1;
    read_data_period(s, files);
    // The capture has to happen before the next turn of the loop, which reads the following period
    // into the same domain.
    deck.periods.push_back(capture_period(s, first, files.deck.line()));
    period_ends.push_back(recorder.entries.size());
  } while (files.deck.line() < deck.last_line);
  // The recorder is declared after files and is thus destroyed first, so the reader must not keep
  // a pointer to it.
  files.deck.set_position_sink(nullptr);
  initial_positions(s, recorder.entries, initial_end, deck);
  std::size_t begin = initial_end;
  for (std::size_t p = 0; p < period_ends.size(); ++p) {
    period_positions(recorder.entries, begin, period_ends[p], static_cast<int>(p), deck);
    begin = period_ends[p];
  }
}

std::string deck_summary(const Domain& s, const CheckedDeck& deck) {
  std::ostringstream o;
  o << kDeckName << ": the deck reads through to its end (line " << deck.last_line << ")\n";
  o << "title: " << trimmed(s.RUNTITLE.data(), s.RUNTITLE.size()) << "\n";
  o << "grid: " << s.NX << " x " << s.NY << " x " << s.NZ << " blocks\n";
  o << "switches: KSNAP " << s.KSNAP << ", KZERO " << s.KZERO << ", KRST " << s.KRST << ", KMIC "
    << s.KMIC << "\n";
  o << "run control: NSTEPMAX " << s.NSTEPMAX << ", TIMEMAX " << short_real(s.TIMEMAX)
    << " days, summary every " << short_real(s.DTSUM) << " days\n";
  o << "data periods: " << deck.periods.size() << " (lines " << deck.initial_data_lines + 1
    << " to " << deck.last_line << ")\n";
  int number = 0;
  for (const CheckedPeriod& p : deck.periods) {
    o << "  period " << ++number << " (lines " << p.first_line << "-" << p.last_line << "): NSTEP "
      << p.NSTEP << ", DELT0 " << short_real(p.DELT0) << " days, KMIC " << p.KMIC;
    // Tested before the empty list, since a period that keeps its wells has captured none and
    // would otherwise be reported as shut in.
    if (p.NEWWELLS == 0) {
      o << ", wells unchanged\n";
      continue;
    }
    if (p.wells.empty()) {
      o << ", no wells (all shut in)\n";
      continue;
    }
    o << ", " << p.wells.size() << (p.wells.size() == 1 ? " well" : " wells") << "\n";
    for (const CheckedWell& w : p.wells) {
      o << "    " << w.id << ": " << well_kind(w.WTYPE) << " (type " << w.WTYPE << ") at column "
        << w.IW << ", row " << w.JW;
      // A single layer is given by its number and anything else as a range: KTOP 3 with NLAY 2
      // prints layers 3-4.
      if (w.NLAY == 1)
        o << ", layer " << w.KTOP << "\n";
      else
        o << ", layers " << w.KTOP << "-" << w.KTOP + w.NLAY - 1 << "\n";
    }
  }
  o << "the run writes: OTNAM.TXT, report " << deck.report_name << ", summary " << deck.summary_name
    << "\n";
  if (s.KSNAP == 1) {
    const std::string prefix(s.SNAPPREFIX.data(), s.SNAPPREFIX.size());
    o << "  snapshots " << prefix << "SO01.DAT, " << prefix << "SO02.DAT, ... every "
      << short_real(s.SNAPINTERVAL) << " days\n";
  } else {
    o << "  no snapshots\n";
  }
  o << (s.KRST == 1 ? "  restart deck RESTAR3C.DAT at the end (refused if it already exists)\n"
                    : "  no restart deck\n");
  // The run would simulate to its end and then fail to create the restart deck.
  if (s.KRST == 1 && std::filesystem::exists(kRestartName))
    o << "warning: RESTAR3C.DAT already exists here; move it away, or the run will end with an "
         "error after its last step\n";
  return o.str();
}

// Builds the whole document in memory from two sources: the domain for the initial data, and the
// CheckedDeck for names, periods and positions. The domain could not supply the periods, as it
// holds only the latest one.
std::string deck_json(const Domain& s, const CheckedDeck& deck) {
  Json j;
  j.open('{');
  j.member("format", std::string_view("quelm-deck"));
  j.member("version", 1);
  j.member("deck", std::string_view(kDeckName));
  j.member("last_line", deck.last_line);
  j.key("names");
  j.open('{');
  j.member("report", std::string_view(deck.report_name));
  j.member("summary", std::string_view(deck.summary_name));
  j.close('}');
  // The view refers to a temporary string, which lives until the end of this statement and hence
  // until member has copied its text.
  j.member("title", std::string_view(trimmed(s.RUNTITLE.data(), s.RUNTITLE.size())));

  const int nx = s.NX, ny = s.NY, nz = s.NZ;
  j.key("grid");
  j.open('{');
  j.member("NX", nx);
  j.member("NY", ny);
  j.member("NZ", nz);
  grid_member(j, "DX", s.DX, nx, ny, nz);
  grid_member(j, "DY", s.DY, nx, ny, nz);
  grid_member(j, "DZ", s.DZ, nx, ny, nz);
  j.key("ELTOP");  // [J][I]
  j.open('[');
  for (int jj = 1; jj <= ny; ++jj) {
    j.open('[');
    for (int i = 1; i <= nx; ++i) j.value(s.ELTOP(i, jj));
    j.close(']');
  }
  j.close(']');
  grid_member(j, "ELEV", s.ELEV, nx, ny, nz);
  j.close('}');

  j.key("switches");
  j.open('{');
  j.member("KSNAP", s.KSNAP);
  j.member("KZERO", s.KZERO);
  j.member("KRST", s.KRST);
  j.member("KMIC", s.KMIC);
  j.close('}');
  j.key("snapshots");
  if (s.KSNAP == 1) {
    j.open('{');
    j.member("prefix", std::string_view(s.SNAPPREFIX.data(), s.SNAPPREFIX.size()));
    j.member("interval", s.SNAPINTERVAL);
    j.close('}');
  } else {
    j.null();
  }

  j.key("rock");
  j.open('{');
  grid_member(j, "PHI", s.PHI(), nx, ny, nz);
  grid_member(j, "PHIO", s.PHIO, nx, ny, nz);
  grid_member(j, "KX", s.KX, nx, ny, nz);
  grid_member(j, "KY", s.KY, nx, ny, nz);
  grid_member(j, "KZ", s.KZ, nx, ny, nz);
  j.member("PVTOT", s.PVTOT);
  j.close('}');

  j.key("transmissibility");
  j.open('{');
  // Faces outnumber blocks by one along their own direction: with NX = 10, TX has 11 values per
  // row, the first and last being the outer faces.
  grid_member(j, "TX", s.TX, nx + 1, ny, nz);
  grid_member(j, "TY", s.TY, nx, ny + 1, nz);
  grid_member(j, "TZ", s.TZ, nx, ny, nz + 1);
  j.close('}');

  tables_json(j, s);

  j.key("initial");
  j.open('{');
  j.member("PINIT", s.PINIT);
  j.member("SINIT", s.SINIT);
  grid_member(j, "P", s.P, nx, ny, nz);
  grid_member(j, "SO", s.SO, nx, ny, nz);
  grid_member(j, "SW", s.SW, nx, ny, nz);
  grid_member(j, "SG", s.SG, nx, ny, nz);
  grid_member(j, "PBUB", s.PBUB, nx, ny, nz);
  j.close('}');

  j.key("run_control");
  j.open('{');
  const Listings& l = s.listings;
  const std::pair<const char*, int> ints[] = {
      {"lsor_interval", l.lsor_interval},
      {"coefficient_interval", l.coefficient_interval},
      {"block_property_interval", l.block_property_interval},
      {"transmissibility_switch", l.transmissibility_switch},
      {"debug", l.debug},
      {"NSTEPMAX", s.NSTEPMAX},
      {"METHOD", s.METHOD},
      {"MITR", s.MITR}};
  for (const auto& [name, v] : ints) j.member(name, v);
  const std::pair<const char*, real> reals[] = {
      {"DTINC", s.DTINC},   {"DTDEC", s.DTDEC},     {"TIMEMAX", s.TIMEMAX}, {"WORLIM", s.WORLIM},
      {"GORLIM", s.GORLIM}, {"PAVGMIN", s.PAVGMIN}, {"PAVGMAX", s.PAVGMAX}, {"OMEGA", s.OMEGA},
      {"TOL", s.TOL},       {"TOL1", s.TOL1},       {"DSMAX", s.DSMAX},     {"DPMAX", s.DPMAX},
      {"DTSUM", s.DTSUM}};
  for (const auto& [name, v] : reals) j.member(name, v);
  j.member("TITLE", std::string_view(trimmed(s.TITLE.data(), s.TITLE.size())));
  j.close('}');

  microbial_json(j, s);

  j.key("periods");
  j.open('[');
  for (const CheckedPeriod& p : deck.periods) period_json(j, p);
  j.close(']');

  j.key("positions");
  j.open('{');
  // Each key maps to three numbers, the line and the first and last position as recorded, so a
  // tool can lead from a value back to its place in the deck.
  for (const CheckedDeck::Position& p : deck.positions) {
    j.key(p.key);
    j.open('[');
    j.value(p.line);
    j.value(p.first);
    j.value(p.last);
    j.close(']');
  }
  j.close('}');
  j.close('}');
  j.text += '\n';
  return j.text;
}

// Returns 0 if the deck reads through and 1 otherwise. The output is composed only after the check
// has succeeded, so on failure standard output stays empty and the message goes to standard error.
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
  return 0;
}

}  // namespace quelm::inline QUELM_PRECISION_NS
