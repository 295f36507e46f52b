// Whole-run material balance kept beside the per-step balances.
#include "flow/whole_run_balance.h"

#include <cmath>
#include <cstdio>

namespace quelm::inline QUELM_PRECISION_NS {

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
}

std::array<PhaseBalance, 3> whole_run_balance(const Domain& s) {
  const WholeRunBooks& w = s.books;
  std::array<PhaseBalance, 3> b{{{"oil", 0, 0, 0, 0, kOilWaterBalanceBound},
                                 {"water", 0, 0, 0, 0, kOilWaterBalanceBound},
                                 {"gas", 0, 0, 0, 0, kGasBalanceBound}}};
  if (!w.open) return b;
  const auto set = [](PhaseBalance& p, double now, double initial, double in, double out) {
    p.in_place = now;
    p.expected = initial + in - out;
    p.basis = initial + in;
    p.error = p.basis > 0.0 ? (now - p.expected) / p.basis * 100.0 : 0.0;
  };
  set(b[0], s.OIP, w.oil_initial, 0.0, w.oil_produced);
  set(b[1], s.WIP, w.water_initial, w.water_injected, w.water_produced);
  set(b[2], s.GIP, w.gas_initial, w.gas_injected, w.gas_produced);
  return b;
}

// The amounts in the units of the printed fluids in place: million STB, billion SCF.
std::string whole_run_balance_warning(const PhaseBalance& b) {
  if (!(std::fabs(b.error) > b.bound)) return "";
  constexpr double kMillionth = 1.0e-6;  // STB to million STB, and MSCF to billion SCF
  const char* unit = b.phase[0] == 'g' ? "billion SCF" : "million STB";
  char line[320];
  std::snprintf(line, sizeof line,
                "the whole-run %s balance is off by %+.2f %% of the initial %s in place plus "
                "injection: %.6g %s in place at the end, against %.6g %s from initial in place "
                "+ injected - produced",
                b.phase, b.error, b.phase, b.in_place * kMillionth, unit, b.expected * kMillionth,
                unit);
  return line;
}

}  // namespace quelm::inline QUELM_PRECISION_NS
