// Warnings on a deck that reads through.
#include "check/deck_warnings.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include "deck/deck_io.h"
#include "deck/startup.h"
#include "state/well_types.h"

namespace quelm::inline QUELM_PRECISION_NS {

namespace {

constexpr int kCardColumns = 80;  // the restart deck copies deck lines as 80-column cards

// Deck line of the value read under `key`, or 0 when it was not read.
class Lines {
 public:
  explicit Lines(const CheckedDeck& deck) {
    for (const CheckedDeck::Position& p : deck.positions) line_.emplace(p.key, p.line);
  }
  int of(const std::string& key) const {
    const auto it = line_.find(key);
    return it == line_.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, int> line_;
};

std::string at_line(int line, const std::string& what) {
  return std::string(kDeckName) + " line " + std::to_string(line) + ": " + what;
}

std::string period_key(std::size_t p) {
  return "periods[" + std::to_string(p) + "]";
}

// The periods last NSTEP x DELT0 days each (the time loop sets the end of a period so). A run
// that gets there reads the next period before it tests TIMEMAX, and the deck has none. The
// run gets there unless NSTEPMAX ends it first: it does not when NSTEPMAX allows at least the
// periods' own NSTEP steps, and no fewer than their days need at DTMAX a step.
void periods_short_of_timemax(const Domain& s, const CheckedDeck& deck,
                              std::vector<std::string>& out) {
  if (deck.periods.empty()) return;
  real end = real(0.0);
  double steps = 0.0, fewest_steps = 0.0;
  for (const CheckedPeriod& p : deck.periods) {
    const int nstep = p.value<&Domain::NSTEP>();
    const real delt0 = p.value<&Domain::DELT0>(), dtmax = p.value<&Domain::DTMAX>();
    const real length = to_real(double(real(nstep)) * double(delt0));
    end = to_real(double(end) + double(length));
    steps += nstep;
    if (dtmax > real(0.0)) fewest_steps += std::ceil(double(length) / double(dtmax));
  }
  if (!(end <= s.TIMEMAX) || std::max(steps, fewest_steps) > double(s.NSTEPMAX)) return;
  out.push_back(at_line(
      deck.periods.back().first_line,
      "the data periods end at day " + deck::real_text(end) +
          " (NSTEP x DELT0 of each), not after TIMEMAX " + deck::real_text(s.TIMEMAX) +
          ", and NSTEPMAX " + std::to_string(s.NSTEPMAX) +
          " allows the steps to get there: unless a stopping rule ends the run first, it will "
          "stop there with an error for lack of a data period; add a data period or lower "
          "TIMEMAX"));
}

void step_bounds(const CheckedDeck& deck, const Lines& lines, std::vector<std::string>& out) {
  for (std::size_t n = 0; n < deck.periods.size(); ++n) {
    const CheckedPeriod& p = deck.periods[n];
    const int line = lines.of(period_key(n) + ".DTMIN");
    const real delt0 = p.value<&Domain::DELT0>();
    const real dtmin = p.value<&Domain::DTMIN>(), dtmax = p.value<&Domain::DTMAX>();
    if (dtmin > dtmax) {
      out.push_back(at_line(line, "DTMIN " + deck::real_text(dtmin) + " is above DTMAX " +
                                      deck::real_text(dtmax) +
                                      ": every step is cut to DTMAX and none is ever repeated, "
                                      "whatever DSMAX and DPMAX"));
    } else if (delt0 < dtmin || delt0 > dtmax) {
      out.push_back(at_line(line, "DELT0 " + deck::real_text(delt0) + " is outside DTMIN " +
                                      deck::real_text(dtmin) + " to DTMAX " +
                                      deck::real_text(dtmax)));
    }
  }
}

// A value read beyond column 80 is lost when the restart deck copies the line as a card; the
// initial-conditions section is the one the restart deck writes anew.
void values_beyond_card(const CheckedDeck& deck, std::vector<std::string>& out) {
  std::map<int, int> last_column;  // line -> last column of a value beyond the card
  for (const CheckedDeck::Position& p : deck.positions)
    if (p.last > kCardColumns && p.key.rfind("initial.", 0) != 0)
      last_column[p.line] = std::max(last_column[p.line], p.last);
  for (const auto& [line, column] : last_column)
    out.push_back(at_line(line, "a value reaches column " + std::to_string(column) +
                                    ": the restart deck copies columns 1-80 only, so a restart "
                                    "would lose it; break the line"));
}

bool carries_concentration(const CheckedWell& w) {
  return w.QWSP < real(0.0) && (w.CINJ[0] > real(0.0) || w.CINJ[1] > real(0.0));
}

// The wells in effect are those of the latest definition; their concentrations were read only
// when the microbial switch was on in that period. A stretch of periods with the system on
// where no water injector ever carries a concentration is warned at its first period (a
// pre-flush before the nutrient is not).
void microbes_without_injection(const CheckedDeck& deck, std::vector<std::string>& out) {
  const std::vector<CheckedWell>* wells = nullptr;
  bool read_with_kmic = false;
  int stretch_line = 0;  // first line of the current stretch with the system on, 0 when off
  bool fed = false;
  const auto end_stretch = [&] {
    if (stretch_line != 0 && !fed)
      out.push_back(at_line(stretch_line,
                            "this data period switches the microbial system on (KMIC 1), but no "
                            "water injector carries a nutrient or microbe concentration (CINJ) "
                            "while it stays on"));
    stretch_line = 0;
  };
  for (const CheckedPeriod& p : deck.periods) {
    if (p.value<&Domain::NEWWELLS>() != 0) {
      wells = &p.wells;
      read_with_kmic = p.value<&Domain::KMIC>() == 1;
    }
    if (p.value<&Domain::KMIC>() != 1) {
      end_stretch();
      continue;
    }
    if (stretch_line == 0) {
      stretch_line = p.first_line;
      fed = false;
    }
    fed = fed || (wells != nullptr && read_with_kmic &&
                  std::any_of(wells->begin(), wells->end(), carries_concentration));
  }
  end_stretch();
}

bool pressure_injector(int code) {
  const WellTypeRow* type = find_well_type(code);
  return type != nullptr && type->control == WellControl::pressure && type->injector();
}

void injectors_below_reservoir(const Domain& s, const CheckedDeck& deck, const Lines& lines,
                               std::vector<std::string>& out) {
  for (std::size_t n = 0; n < deck.periods.size(); ++n) {
    const CheckedPeriod& p = deck.periods[n];
    for (std::size_t w = 0; w < p.wells.size(); ++w) {
      const CheckedWell& well = p.wells[w];
      if (!pressure_injector(well.WTYPE)) continue;
      for (std::size_t c = 0; c < well.BHFP.size(); ++c) {
        const int k = well.KTOP + static_cast<int>(c);
        const real pinit = s.P(well.IW, well.JW, k);
        if (!(well.BHFP[c] < pinit)) continue;
        const std::string key =
            period_key(n) + ".wells[" + std::to_string(w) + "].BHFP[" + std::to_string(c) + "]";
        out.push_back(
            at_line(lines.of(key), "pressure-specified injector " + well.id + " has BHFP " +
                                       deck::real_text(well.BHFP[c]) + " psia in layer " +
                                       std::to_string(k) + ", below the initial pressure " +
                                       deck::real_text(pinit) +
                                       " psia of its block: it would produce instead of inject"));
        break;  // one line per well
      }
    }
  }
}

// Above its last row a table gives the last row's values: properties stop following pressure.
void tables_below_initial_pressure(const Domain& s, const Lines& lines,
                                   std::vector<std::string>& out) {
  real highest = -INFINITY;
  int hi = 1, hj = 1, hk = 1;
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i)
        if (s.P(i, j, k) > highest) {
          highest = s.P(i, j, k);
          hi = i, hj = j, hk = k;
        }
  const struct {
    const char* name;
    const char* key;
    int rows;
    const real* pressures;
  } tables[] = {{"oil", "oil", s.oil.n, s.oil.P.data()},
                {"water", "water", s.water.n, s.water.P.data()},
                {"gas", "gas", s.gas.n, s.gas.P.data()}};
  for (const auto& t : tables) {
    if (t.rows < 1 || !(t.pressures[t.rows - 1] < highest)) continue;
    const std::string key =
        std::string("tables.") + t.key + "[" + std::to_string(t.rows - 1) + "].P";
    out.push_back(at_line(lines.of(key),
                          std::string("the ") + t.name + " table ends at " +
                              deck::real_text(t.pressures[t.rows - 1]) +
                              " psia, below the initial pressure " + deck::real_text(highest) +
                              " psia of block (" + std::to_string(hi) + "," + std::to_string(hj) +
                              "," + std::to_string(hk) +
                              "): above its last row every property keeps the last row's value"));
  }
}

// The pressure tables derive the slopes of their volume factors and solution ratios as
// backward differences, 0 in the first row, and the slope at a pressure is interpolated
// between rows: with two rows it climbs from 0 to the true slope, so the fluid's
// compressibility between them is on average half what the rows give. A table whose columns
// do not change between its rows has no slope to halve.
void two_row_tables(const Domain& s, const Lines& lines, std::vector<std::string>& out) {
  const auto changes = [](const auto& column) { return column[0] != column[1]; };
  const struct {
    const char* name;
    int rows;
    bool sloped;
  } tables[] = {{"oil", s.oil.n, changes(s.oil.BO) || changes(s.oil.RSO)},
                {"water", s.water.n, changes(s.water.BW) || changes(s.water.RSW)},
                {"gas", s.gas.n, changes(s.gas.BG)}};
  std::string names;
  int line = 0, count = 0;
  for (const auto& t : tables) {
    if (t.rows != 2 || !t.sloped) continue;
    if (line == 0) line = lines.of(std::string("tables.") + t.name + "[0].P");
    names += names.empty() ? "" : ", ";
    names += t.name;
    ++count;
  }
  if (count == 0) return;
  if (const std::size_t comma = names.rfind(", "); count > 1) names.replace(comma, 2, " and ");
  out.push_back(at_line(
      line, "the " + names + (count > 1 ? " tables have" : " table has") +
                " two rows: the slope of a volume factor or solution ratio is 0 at the first row "
                "and interpolated between the rows, so between them the compressibility is on "
                "average half what the rows give; give three rows or more"));
}

// Saturations above 1 in all: the fluids in place count more fluid than the pores hold, and
// every balance is off from the start. The gas remainder 1 - SO - SW is 0 when negative.
void overfull_initial_saturations(const Domain& s, const Lines& lines,
                                  std::vector<std::string>& out) {
  long blocks = 0;
  int fi = 0, fj = 0, fk = 0;
  double first_sum = 0;
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) {
        const double sum =
            double(s.SO(i, j, k)) + double(s.SW(i, j, k)) + std::max(0.0, double(s.SG(i, j, k)));
        if (!(sum > 1.0 + 1.0e-6)) continue;  // the bound of the gas remainder's round-off
        if (blocks++ == 0) fi = i, fj = j, fk = k, first_sum = sum;
      }
  if (blocks == 0) return;
  std::string key = "initial.SO";
  if (s.SINIT == 1)
    key += "[" + std::to_string((fk - 1) * s.NY + fj - 1) + "][" + std::to_string(fi - 1) + "]";
  else if (s.SINIT != 0)
    key += "[" + std::to_string(fk - 1) + "]";
  const int line = lines.of(key);
  out.push_back(at_line(
      line != 0 ? line : lines.of("initial.SINIT"),
      "the initial saturations of block (" + std::to_string(fi) + "," + std::to_string(fj) + "," +
          std::to_string(fk) + ") add up to " + deck::real_text(to_real(first_sum)) + " (SO " +
          deck::real_text(s.SO(fi, fj, fk)) + " + SW " + deck::real_text(s.SW(fi, fj, fk)) +
          " + SG " + deck::real_text(std::max(real(0.0), s.SG(fi, fj, fk))) + "), " +
          (blocks == 1 ? std::string("the one block") : std::to_string(blocks) + " blocks") +
          " above 1: the fluids in place count more than the pores hold and the balances are "
          "off from the start; give SO + SW + SG at most 1"));
}

std::string well_key(std::size_t period, std::size_t well, const char* name) {
  return period_key(period) + ".wells[" + std::to_string(well) + "]." + name;
}

// The specified rate of a rate-specified well and its sign convention: production positive.
struct SpecifiedRate {
  const char* kind = nullptr;  // nullptr: not a rate-specified well
  const char* name = "";
  real value = 0;
  bool injects = false;  // the well type injects: its rate should be negative
};

SpecifiedRate specified_rate(const CheckedWell& w) {
  const WellTypeRow* type = find_well_type(w.WTYPE);
  if (type == nullptr || type->control != WellControl::rate) return {};
  switch (type->service) {
    case WellService::producer:
      return w.QTSP != 0 ? SpecifiedRate{"rate producer", "QTSP", w.QTSP, false}
                         : SpecifiedRate{"rate producer", "QOSP", w.QOSP, false};
    case WellService::water_injector:
      return {"water injector", "QWSP", w.QWSP, true};
    case WellService::gas_injector:
      return {"gas injector", "QGSP", w.QGSP, true};
  }
  return {};
}

void rates_of_wrong_sign(const CheckedDeck& deck, const Lines& lines,
                         std::vector<std::string>& out) {
  for (std::size_t n = 0; n < deck.periods.size(); ++n)
    for (std::size_t w = 0; w < deck.periods[n].wells.size(); ++w) {
      const CheckedWell& well = deck.periods[n].wells[w];
      const SpecifiedRate q = specified_rate(well);
      if (q.kind == nullptr || !(q.injects ? q.value > 0 : q.value < 0)) continue;
      out.push_back(at_line(
          lines.of(well_key(n, w, q.name)),
          std::string(q.kind) + " " + well.id + " (type " + std::to_string(well.WTYPE) + ") has " +
              q.name + " " + deck::real_text(q.value) +
              (q.injects ? ", a production rate: it would produce instead of inject; an injection "
                           "rate is negative"
                         : ", an injection rate: it would inject instead of produce; a production "
                           "rate is positive")));
    }
}

bool rate_specified(int code) {
  const WellTypeRow* type = find_well_type(code);
  return type != nullptr && type->control == WellControl::rate;
}

bool pressure_specified(int code) {
  const WellTypeRow* type = find_well_type(code);
  return type != nullptr && type->control == WellControl::pressure;
}

// A well that can never flow: every completion without productivity (rate-specified wells
// also leave out a negligible one).
void wells_without_productivity(const Domain& s, const CheckedDeck& deck, const Lines& lines,
                                std::vector<std::string>& out) {
  for (std::size_t n = 0; n < deck.periods.size(); ++n)
    for (std::size_t w = 0; w < deck.periods[n].wells.size(); ++w) {
      const CheckedWell& well = deck.periods[n].wells[w];
      const bool rate = rate_specified(well.WTYPE);
      if (well.PID.empty() || !(rate || pressure_specified(well.WTYPE))) continue;
      const real bound = rate ? kNegligibleProductivity : real(0.0);
      const real largest = *std::max_element(well.PID.begin(), well.PID.end());
      if (largest > bound) continue;
      const real kx = s.KX(well.IW, well.JW, well.KTOP), ky = s.KY(well.IW, well.JW, well.KTOP);
      std::string what;
      if (largest == 0 && (kx == 0 || ky == 0))
        what = "no productivity in any completed layer (" +
               std::string(kx == 0 && ky == 0 ? "KX and KY are"
                           : kx == 0          ? "KX is"
                                              : "KY is") +
               " 0 in its blocks)";
      else if (largest == 0)
        what = "no productivity in any completed layer (PID 0)";
      else
        what = "negligible productivity in every completed layer (largest PID " +
               deck::real_text(largest) + ", at or below the " +
               deck::real_text(kNegligibleProductivity) +
               " a completion needs to take a share of a specified rate)";
      out.push_back(at_line(lines.of(well_key(n, w, "IW")),
                            "well " + well.id + " has " + what + ": it will never flow"));
    }
}

}  // namespace

std::vector<std::string> deck_warnings(const Domain& s, const CheckedDeck& deck) {
  const Lines lines(deck);
  std::vector<std::string> out;
  periods_short_of_timemax(s, deck, out);
  step_bounds(deck, lines, out);
  values_beyond_card(deck, out);
  microbes_without_injection(deck, out);
  injectors_below_reservoir(s, deck, lines, out);
  tables_below_initial_pressure(s, lines, out);
  two_row_tables(s, lines, out);
  overfull_initial_saturations(s, lines, out);
  rates_of_wrong_sign(deck, lines, out);
  wells_without_productivity(s, deck, lines, out);
  return out;
}

}  // namespace quelm::inline QUELM_PRECISION_NS
