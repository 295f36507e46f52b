// Whole-run material balance kept beside the per-step balances.
#include "flow/whole_run_balance.h"

#include <cmath>
#include <cstdio>

#include "flow/fluid_books.h"
#include "properties/table_lookup.h"
#include "state/sweep_lookup.h"

namespace quelm::inline QUELM_PRECISION_NS {

namespace {

// What the blocks hold now, summed in double precision: stock-tank oil and water (STB) and gas,
// free and dissolved (MSCF), with the solution ratios at each block's pressure and bubble point.
struct HeldFluids {
  double oil = 0, water = 0, gas = 0;
};

HeldFluids fluids_held_by_blocks(const Domain& s) {
  HeldFluids h;
  const TableAxes axes = prepare_table_axes(s);
  SweptProperties pr;
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) {
        const long c = s.shape.index(i, j, k);
        // The solution ratios the last sweep read at this pressure and bubble point serve as
        // they are; the bubble-point tracking after it changes some blocks' bubble points.
        const SweptProperties* swept_o = swept_oil(s, c, s.P[c], s.PBUB[c]);
        const SweptProperties* swept_w = swept_water(s, c, s.P[c]);
        if (swept_o && swept_w) {
          pr.RSO = swept_o->RSO;
          pr.RSW = swept_w->RSW;
        } else {
          evaluate_block_properties(s, axes, c, s.P[c], pr);
        }
        const double vp = s.VP[c];
        const double oil = double(s.SO[c]) * vp / double(s.BOB[c]);
        const double water = double(s.SW[c]) * vp / double(s.BWB[c]);
        h.oil += oil;
        h.water += water;
        h.gas +=
            double(s.SG[c]) * vp / double(s.BGB[c]) + double(pr.RSO) * oil + double(pr.RSW) * water;
      }
  const double cbbl = s.CBBL;
  h.oil *= cbbl;
  h.water *= cbbl;
  h.gas *= 0.001;
  return h;
}

}  // namespace

void open_whole_run_books(Domain& s) {
  WholeRunBooks& w = s.books;
  w.open = true;
  w.oil_initial = s.OIP;
  w.water_initial = s.WIP;
  w.gas_initial = s.GIP;
}

void add_step_to_whole_run_books(Domain& s) {
  WholeRunBooks& w = s.books;
  w.oil_produced += double(s.DNP);
  w.water_produced += double(s.DWP);
  w.water_injected += double(s.DWI);
  w.gas_produced += double(s.DGP);
  w.gas_injected -= double(s.DGI);  // DGI is negative: injected and microbial gas
  const double cbbl = s.CBBL;
  w.oil_by_limits += w.sweep_oil_by_limits * cbbl;
  w.water_by_limits += w.sweep_water_by_limits * cbbl;
  w.gas_by_limits += w.sweep_gas_by_limits * 0.001;
}

std::array<PhaseBalance, 3> whole_run_balance(const Domain& s) {
  const WholeRunBooks& w = s.books;
  std::array<PhaseBalance, 3> b{{{"oil", 0, 0, 0, 0, kOilWaterBalanceBound, 0, 0},
                                 {"water", 0, 0, 0, 0, kOilWaterBalanceBound, 0, 0},
                                 {"gas", 0, 0, 0, 0, kGasBalanceBound, 0, 0}}};
  if (!w.open) return b;
  const auto set = [](PhaseBalance& p, double now, double initial, double in, double out,
                      double by_limits) {
    p.in_place = now;
    p.expected = initial + in - out;
    p.basis = initial + in;
    p.error = p.basis > 0.0 ? (now - p.expected) / p.basis * 100.0 : 0.0;
    p.by_limits = by_limits;
  };
  const HeldFluids held = fluids_held_by_blocks(s);
  set(b[0], held.oil, w.oil_initial, 0.0, w.oil_produced, w.oil_by_limits);
  set(b[1], held.water, w.water_initial, w.water_injected, w.water_produced, w.water_by_limits);
  set(b[2], held.gas, w.gas_initial, w.gas_injected, w.gas_produced, w.gas_by_limits);
  b[2].by_cleanup = held.gas - double(s.GIP);
  return b;
}

// The amounts in the units of the printed fluids in place: million STB, billion SCF.
std::string whole_run_balance_warning(const PhaseBalance& b) {
  if (!(std::fabs(b.error) > b.bound)) return "";
  constexpr double kMillionth = 1.0e-6;  // STB to million STB, and MSCF to billion SCF
  const bool gas = b.phase[0] == 'g';
  const char* unit = gas ? "billion SCF" : "million STB";
  char line[480];
  int n = std::snprintf(line, sizeof line,
                        "the whole-run %s balance is off by %+.2f %% of the initial %s in place "
                        "plus injection: %.6g %s in place at the end, against %.6g %s from "
                        "initial in place + injected - produced; the saturation limits added "
                        "%+.6g %s",
                        b.phase, b.error, b.phase, b.in_place * kMillionth, unit,
                        b.expected * kMillionth, unit, b.by_limits * kMillionth, unit);
  if (gas && n > 0 && n < int(sizeof line))
    std::snprintf(line + n, sizeof line - std::size_t(n),
                  " and the gas clean-up and bubble-point tracking of the last step %+.6g %s",
                  b.by_cleanup * kMillionth, unit);
  return line;
}

}  // namespace quelm::inline QUELM_PRECISION_NS
