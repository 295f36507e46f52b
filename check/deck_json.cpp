// Deck check JSON: the parsed deck as one document for tools (layout in check/deck_check.h).
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/deck_check.h"
#include "deck/table_columns.h"
#include "state/json_writer.h"
#include "state/well_types.h"

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

// A grid-shaped array as [K][J][I] nested lists over ni x nj x nk entries.
template <class A>
void grid_member(Json& j, std::string_view name, const A& a, int ni, int nj, int nk) {
  // The bounds come from the caller, not from the array, so a face array needs its extra entry
  // passed in. The document counts from 0 and puts the layer outermost while the array counts from
  // 1 and puts the column first: entry [0][2][1] of the list is a(2, 3, 1).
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

// The first n entries of a table column. The second bound, N, keeps a row count larger than the
// column's storage from reading past its end; a count of 0 gives an empty list.
template <std::size_t N>
void rows_member(Json& j, std::string_view name, const std::array<real, N>& a, int n) {
  j.key(name);
  j.open('[');
  for (int r = 0; r < n && r < static_cast<int>(N); ++r) j.value(a[static_cast<std::size_t>(r)]);
  j.close(']');
}

// For the lists that hold one value per completed layer, so their length varies from well to well.
// With KTOP 3 and NLAY 2, entry 0 belongs to layer 3 and entry 1 to layer 4.
void list_member(Json& j, std::string_view name, const std::vector<real>& v) {
  j.key(name);
  j.open('[');
  for (const real x : v) j.value(x);
  j.close(']');
}

// What the type code WTYPE makes of a well, from the table of well types; null for a code
// outside it.
void well_kind_member(Json& j, int code) {
  // The key goes out before the lookup because both outcomes owe it exactly one value, null or an
  // object.
  j.key("kind");
  const WellTypeRow* type = find_well_type(code);
  if (type == nullptr) {
    j.null();
    return;
  }
  j.open('{');
  j.member("name", std::string_view(type->name));
  j.member("service", std::string_view(service_name(type->service)));
  j.member("control", std::string_view(control_name(type->control)));
  j.member("implicit", type->implicit);
  j.close('}');
}

// One table: its row count and each column as read (or as derived, for the slopes).
template <class Table, std::size_t N>
void table_member(Json& j, const Domain& s, const TableLayout<Table, N>& layout) {
  // Both the table in the state and its columns are reached through member pointers held in the
  // layout, so a column added there appears in the document without a change here.
  const Table& t = s.*layout.table;
  j.key(layout.key);
  j.open('{');
  j.member("rows", t.n);
  // Every column is cut to the same row count, so entry r of each list belongs to row r of the
  // table.
  for (const TableColumn<Table>& c : layout.columns) rows_member(j, c.name, t.*c.rows, t.n);
  j.close('}');
}

// RSO and RSW as stored: SCF/STB times 0.17809.
void tables_json(Json& j, const Domain& s) {
  j.key("tables");
  j.open('{');
  // The lambda is generic because each layout is a type of its own, with its table type and number
  // of columns; table_member is instantiated for each.
  for_each_table([&](const auto& layout) { table_member(j, s, layout); });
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
  // The test is on microbial_read and not on KMIC, because KMIC is also a field of every data
  // period and can differ there from its value at start-up.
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

// Values and kPeriodFields share one index. The member pointer that is not null tells which half
// of a value capture_period filled, so the tests here must stay the same as its own.
void period_json(Json& j, const CheckedPeriod& p) {
  j.open('{');
  j.member("first_line", p.first_line);
  j.member("last_line", p.last_line);
  for (std::size_t n = 0; n < kPeriodFields.size(); ++n) {
    const PeriodField& f = kPeriodFields[n];
    if (f.integer != nullptr) j.member(f.name, p.values[n].integer);
    if (f.decimal != nullptr) j.member(f.name, p.values[n].decimal);
  }
  j.key("wells");
  // Null and an empty list mean different things: null is a period without a well definition, [] a
  // definition that names no well.
  if (p.value<&Domain::NEWWELLS>() == 0) {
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
      well_kind_member(j, w.WTYPE);
      j.member("QOSP", w.QOSP);
      j.member("QWSP", w.QWSP);
      j.member("QGSP", w.QGSP);
      j.member("QTSP", w.QTSP);
      j.key("CINJ");
      j.open('[');
      // CINJ has kComponents entries for every well, whereas BHFP and PID have one per completed
      // layer.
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

// The run's names and title as the deck's first records give them.
void names_json(Json& j, const Domain& s, const CheckedDeck& deck) {
  // The title is written after this object is closed, so it stands beside "names" at the top level
  // and not inside it.
  j.key("names");
  j.open('{');
  j.member("report", std::string_view(deck.report_name));
  j.member("summary", std::string_view(deck.summary_name));
  j.close('}');
  j.member("title", std::string_view(name_of(s.RUNTITLE)));
}

void grid_json(Json& j, const Domain& s) {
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
  // ELTOP has no layer index, so its lists are nested one level less than those of grid_member.
  for (int jj = 1; jj <= ny; ++jj) {
    j.open('[');
    for (int i = 1; i <= nx; ++i) j.value(s.ELTOP(i, jj));
    j.close(']');
  }
  j.close(']');
  grid_member(j, "ELEV", s.ELEV, nx, ny, nz);
  j.close('}');
}

// The option switches, and the snapshot options when KSNAP asks for snapshots.
void switches_json(Json& j, const Domain& s) {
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
    // The prefix is taken over its whole stored length and not up to a terminating null, so blanks
    // in it are kept.
    j.member("prefix", std::string_view(s.SNAPPREFIX.data(), s.SNAPPREFIX.size()));
    j.member("interval", s.SNAPINTERVAL);
    j.close('}');
  } else {
    j.null();
  }
}

// Porosity, permeabilities and face transmissibilities.
void rock_json(Json& j, const Domain& s) {
  const int nx = s.NX, ny = s.NY, nz = s.NZ;
  j.key("rock");
  j.open('{');
  // PHI is reached through a call, the others as plain members. The template accepts both, since
  // it only asks for something it can index as (i, j, k).
  grid_member(j, "PHI", s.PHI(), nx, ny, nz);
  grid_member(j, "PHIO", s.PHIO, nx, ny, nz);
  grid_member(j, "KX", s.KX, nx, ny, nz);
  grid_member(j, "KY", s.KY, nx, ny, nz);
  grid_member(j, "KZ", s.KZ, nx, ny, nz);
  j.member("PVTOT", s.PVTOT);
  j.close('}');

  j.key("transmissibility");
  j.open('{');
  // With a grid of 4 x 3 x 2 blocks, a row of TX has 5 entries, a layer of TY has 4 rows and TZ
  // has 3 layers. Only the direction of the faces grows by one.
  grid_member(j, "TX", s.TX, nx + 1, ny, nz);
  grid_member(j, "TY", s.TY, nx, ny + 1, nz);
  grid_member(j, "TZ", s.TZ, nx, ny, nz + 1);
  j.close('}');
}

void initial_json(Json& j, const Domain& s) {
  const int nx = s.NX, ny = s.NY, nz = s.NZ;
  j.key("initial");
  j.open('{');
  // SINIT tells in which form the deck gave the saturations: one value, one per layer or one per
  // block. The grids below have a value for every block in each case, so a tool need not expand
  // them itself.
  j.member("PINIT", s.PINIT);
  j.member("SINIT", s.SINIT);
  grid_member(j, "P", s.P, nx, ny, nz);
  grid_member(j, "SO", s.SO, nx, ny, nz);
  grid_member(j, "SW", s.SW, nx, ny, nz);
  grid_member(j, "SG", s.SG, nx, ny, nz);
  grid_member(j, "PBUB", s.PBUB, nx, ny, nz);
  j.close('}');
}

// Listing intervals, step and stopping limits, solver settings and the summary interval.
void run_control_json(Json& j, const Domain& s) {
  j.key("run_control");
  j.open('{');
  const Listings& l = s.listings;
  // Integers and reals go through separate arrays because each array holds one value type. The
  // members are therefore grouped by type, and their order in the document is the order of these
  // lists.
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
  // This is a different text from the top-level "title", which comes from RUNTITLE.
  j.member("TITLE", std::string_view(name_of(s.TITLE)));
  j.close('}');
}

// Where each value read stands in the deck: [line, first column, last column].
void positions_json(Json& j, const CheckedDeck& deck) {
  // A key such as "periods[1].wells[0].IW" is one flat member name: its dots and brackets are
  // plain text and open no nested object. The order is that of deck.positions, the order read.
  j.key("positions");
  j.open('{');
  for (const CheckedDeck::Position& p : deck.positions) {
    j.key(p.key);
    j.open('[');
    j.value(p.line);
    j.value(p.first);
    j.value(p.last);
    j.close(']');
  }
  j.close('}');
}

}  // namespace

// The members in the order of the layout in check/deck_check.h.
std::string deck_json(const Domain& s, const CheckedDeck& deck) {
  // The writer gathers the text as the calls are made, so the order of the calls is the order of
  // the members. Each helper has to close what it opens, or everything after it lands at the wrong
  // depth.
  Json j;
  j.open('{');
  j.member("format", std::string_view("quelm-deck"));
  j.member("version", 1);
  j.member("deck", std::string_view(kDeckName));
  j.member("last_line", deck.last_line);
  names_json(j, s, deck);
  grid_json(j, s);
  switches_json(j, s);
  rock_json(j, s);
  tables_json(j, s);
  initial_json(j, s);
  run_control_json(j, s);
  microbial_json(j, s);
  j.key("periods");
  j.open('[');
  // The place of a period in this list is the number in its position keys: the second period is
  // element 1, and its keys begin with "periods[1]".
  for (const CheckedPeriod& p : deck.periods) period_json(j, p);
  j.close(']');
  positions_json(j, deck);
  j.close('}');
  // run_deck_check prints the text with fputs, which adds no line end of its own.
  j.text += '\n';
  return j.text;
}

}  // namespace quelm::inline QUELM_PRECISION_NS
