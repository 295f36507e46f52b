// Rock-fluid table, bubble-point record, oil, water and gas PVT tables, stock-tank densities,
// and the slope listing used by the compressibility calculations.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "deck/deck.h"
#include "deck/deck_io.h"
#include "deck/table_columns.h"

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

// Solution ratios are read in SCF/STB and kept as SCF per stock-tank ft3.
constexpr real kRatioFactor = real(0.17809);

// Every table section opens with a title card that is echoed at once.
void echo_title(Domain& s, RunFiles& files, std::string_view section) {
  std::array<char, 80> title{};
  deck::read_title(files, section, title, s.deck_lines);
  files.report.write(QFMT("(/,/,1X,40A2,/)"), {recordio::Arg::items(title.data(), 2, 40)});
}

// A table abscissa must increase strictly: equal neighbours make a look-up divide by zero.
void require_increasing(RunFiles& files, const char* table, const char* column, int row,
                        real previous, real value) {
  if (!(value > previous))
    throw files.deck.error(std::string(table) + " table row " + std::to_string(row) +
                           ": expected " + column + " above " + deck::real_text(previous) +
                           " (strictly increasing), found " + deck::real_text(value));
}

// Formation volume factors and viscosities are divisors throughout the flow equations.
void require_positive(RunFiles& files, const char* table, const char* column, int row, real value) {
  if (!(value > 0))
    throw files.deck.error(std::string(table) + " table row " + std::to_string(row) +
                           ": expected " + column + " above 0, found " + deck::real_text(value));
}

// The values of row r of a table as read targets, in the order of the row.
template <const auto& Layout, std::size_t... I>
std::array<recordio::Target, sizeof...(I)> row_targets(Domain& s, int r,
                                                       std::index_sequence<I...>) {
  auto& t = s.*Layout.table;
  const auto row = static_cast<std::size_t>(r);
  return {recordio::Target(Layout.columns[I].read_as, (t.*Layout.columns[I].rows)[row])...};
}

// One list-directed row of a table; returns the physical lines it consumed.
template <const auto& Layout>
int read_row(Domain& s, RunFiles& files, int r) {
  constexpr std::size_t n = read_columns(Layout);
  static_assert(std::ranges::all_of(Layout.columns.begin(), Layout.columns.begin() + n,
                                    [](const auto& c) { return c.read_as != nullptr; }),
                "the columns read come first");
  const auto targets = row_targets<Layout>(s, r, std::make_index_sequence<n>());
  return files.deck.read_list(targets);
}

void read_rock_fluid_table(Domain& s, RunFiles& files) {
  RockFluidTable& t = s.rockfluid;
  echo_title(s, files, std::string("tables.") + kRockFluidColumns.key);
  bool oil_mobile = false;
  bool water_mobile = false;
  for (int r = 0; r < kMaxTableRows; ++r) {
    s.deck_lines += read_row<kRockFluidColumns>(s, files, r);
    if (r > 0)
      require_increasing(files, kRockFluidColumns.title, "SAT", r + 1, t.SAT[r - 1], t.SAT[r]);
    files.report.write(QFMT("(1X,4F10.4,2F10.2)"), t.SAT[r], t.KRO[r], t.KRW[r], t.KRG[r],
                       t.PCOW[r], t.PCGO[r]);
    // Residual oil and irreducible water: the saturation of the row before the first mobile one.
    if (t.KRO[r] > 0 && !oil_mobile) {
      s.SOR = r > 0 ? t.SAT[r - 1] : 0;
      oil_mobile = true;
    }
    if (t.KRW[r] > 0 && !water_mobile) {
      s.SWR = r > 0 ? t.SAT[r - 1] : 0;
      water_mobile = true;
    }
    t.n = r + 1;
    if (t.SAT[r] > 1) return;  // a row of exactly 1.0 does not end the table
  }
  throw files.deck.error("rock-fluid table: expected a row with SAT above 1.0 within " +
                         std::to_string(kMaxTableRows) +
                         " rows, found SAT = " + deck::real_text(t.SAT[kMaxTableRows - 1]) +
                         " in row " + std::to_string(kMaxTableRows));
}

void read_bubble_point_record(Domain& s, RunFiles& files) {
  echo_title(s, files, "tables");
  s.deck_lines += files.deck.read_list({{"PBINIT", s.PBINIT},
                                        {"MUOSLP", s.MUOSLP},
                                        {"BOSLP", s.BOSLP},
                                        {"RSOSLP", s.RSOSLP},
                                        {"PTABMAX", s.PTABMAX},
                                        {"PBFIX", s.PBFIX}});
  files.report.write(QFMT("(F10.2,E10.3,1X,E10.3,2F10.2,I5)"), s.PBINIT, s.MUOSLP, s.BOSLP,
                     s.RSOSLP, s.PTABMAX, s.PBFIX);
}

// One PVT table: pressure, viscosity, formation volume factor and a third column per row,
// ending with the first row at or above PTABMAX. A solution ratio in the third column is
// stored converted.
template <const auto& Layout>
void read_pvt_table(Domain& s, RunFiles& files, bool ratio, const recordio::Format& echo) {
  static_assert(read_columns(Layout) == 4);
  auto& t = s.*Layout.table;
  const auto& c = Layout.columns;
  real* P = (t.*c[0].rows).data();
  real* MU = (t.*c[1].rows).data();
  real* B = (t.*c[2].rows).data();
  real* X = (t.*c[3].rows).data();
  echo_title(s, files, std::string("tables.") + Layout.key);
  for (int r = 0; r < kMaxTableRows; ++r) {
    s.deck_lines += read_row<Layout>(s, files, r);
    if (r > 0) require_increasing(files, Layout.title, c[0].read_as, r + 1, P[r - 1], P[r]);
    require_positive(files, Layout.title, c[1].read_as, r + 1, MU[r]);
    require_positive(files, Layout.title, c[2].read_as, r + 1, B[r]);
    files.report.write(echo, P[r], MU[r], B[r], X[r]);
    if (ratio) X[r] = to_real(double(X[r]) * double(kRatioFactor));
    t.n = r + 1;
    if (P[r] >= s.PTABMAX) return;
  }
  throw files.deck.error(
      std::string(Layout.title) + " table: expected a row with pressure at or above PTABMAX = " +
      deck::real_text(s.PTABMAX) + " within " + std::to_string(kMaxTableRows) + " rows, found " +
      deck::real_text(P[kMaxTableRows - 1]) + " in row " + std::to_string(kMaxTableRows));
}

void read_densities(Domain& s, RunFiles& files) {
  echo_title(s, files, "tables");
  real spare = 0;  // required in the record, not used
  s.deck_lines += files.deck.read_list(
      {{"RHOO", s.RHOO}, {"RHOW", s.RHOW}, {"RHOG", s.RHOG}, {"spare density", spare}});
  files.report.write(QFMT("(2X,8F10.4)"), s.RHOO, s.RHOW, s.RHOG);
}

// Backward differences between rows r-1 and r, stored in row r; row 1 stays 0. The oil and
// water slopes multiply by the reciprocal pressure step, itself kept as a real.
void difference_with_reciprocal(int n, const real* p, const real* b, const real* rs, real* dbdp,
                                real* drsdp) {
  for (int r = 1; r < n; ++r) {
    const real d = to_real(1.0 / (double(p[r]) - double(p[r - 1])));
    dbdp[r] = to_real((double(b[r]) - double(b[r - 1])) * double(d));
    drsdp[r] = to_real((double(rs[r]) - double(rs[r - 1])) * double(d));
  }
}

void compute_table_slopes(Domain& s) {
  OilTable& o = s.oil;
  difference_with_reciprocal(o.n, o.P.data(), o.BO.data(), o.RSO.data(), o.DBODP.data(),
                             o.DRSODP.data());
  WaterTable& w = s.water;
  difference_with_reciprocal(w.n, w.P.data(), w.BW.data(), w.RSW.data(), w.DBWDP.data(),
                             w.DRSWDP.data());
  GasTable& g = s.gas;
  for (int r = 1; r < g.n; ++r)  // one division for the gas slope
    g.DBGDP[r] =
        to_real((double(g.BG[r]) - double(g.BG[r - 1])) / (double(g.P[r]) - double(g.P[r - 1])));
}

struct SlopeListing {
  const recordio::Format& heading;
  int n;
  const real* P;
  const real* B;
  const real* DB;
  const real* RS;
  const real* DRS;
};

void write_slope_listing(const Domain& s, recordio::OutputUnit& report) {
  report.write(QFMT("(/,/,T15,'***** SLOPES FOR COMPRESSIBILITY CALCULATIONS',' ****')"));
  const SlopeListing liquids[] = {
      {QFMT("(/,/,T16,'P',T25,'BO',T33,'DBO/DP',T47,'RSO',T55,'DRSO/DP',/)"), s.oil.n,
       s.oil.P.data(), s.oil.BO.data(), s.oil.DBODP.data(), s.oil.RSO.data(), s.oil.DRSODP.data()},
      {QFMT("(/,/,T16,'P',T25,'BW',T33,'DBW/DP',T47,'RSW',T55,'DRSW/DP',/)"), s.water.n,
       s.water.P.data(), s.water.BW.data(), s.water.DBWDP.data(), s.water.RSW.data(),
       s.water.DRSWDP.data()},
  };
  for (const SlopeListing& l : liquids) {
    report.write(l.heading);
    for (int r = 1; r < l.n; ++r)
      report.write(QFMT("(T13,F7.1,F8.4,3X,E11.4,F8.1,2X,E11.4)"), l.P[r], l.B[r], l.DB[r], l.RS[r],
                   l.DRS[r]);
  }
  report.write(QFMT("(/,/,15X,'P',12X,'BG',12X,'DBGDP')"));
  for (int r = 1; r < s.gas.n; ++r)
    report.write(QFMT("(10X,F9.1,1X,2E15.4)"), s.gas.P[r], s.gas.BG[r], s.gas.DBGDP[r]);
}

}  // namespace

void read_tables(Domain& s, RunFiles& files) {
  files.report.write(QFMT("(/,/,T15,'***** EMPIRICAL DATA TABLE *****',/,/)"));
  read_rock_fluid_table(s, files);
  read_bubble_point_record(s, files);

  const recordio::Format& liquid_row = QFMT("(3X,F10.1,1X,F8.4,2X,F8.4,2X,F8.2)");
  read_pvt_table<kOilColumns>(s, files, true, liquid_row);
  read_pvt_table<kWaterColumns>(s, files, true, liquid_row);
  read_pvt_table<kGasColumns>(s, files, false, QFMT("(3X,F10.1,1X,F8.4,E10.3,E10.3)"));

  read_densities(s, files);
  compute_table_slopes(s);
  write_slope_listing(s, files.report);
}

}  // namespace quelm::inline QUELM_PRECISION_NS
