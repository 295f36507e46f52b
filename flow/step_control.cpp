// Time-step size control: growth and reduction of DELT from the largest changes of the last
// attempt, the bounds of the data period, the clipping to the next data-period change, and
// the stopping rules on the producing ratios and the average pressure.
#include "flow/step_control.h"

#include <cmath>

namespace quelm::inline QUELM_PRECISION_NS {

void choose_step_size(Domain& s) {
  const double dsmax = s.DSMAX, dpmax = s.DPMAX;
  const double dschg = s.DSCHG, dpchg = s.DPCHG;
  if (dsmax > dschg && dpmax > dpchg) s.DELT = to_real(double(s.DELT) * double(s.DTINC));
  // A change exactly at its maximum (the other not above) neither grows nor shrinks the step.
  if (dsmax < dschg || dpmax < dpchg) s.DELT = to_real(double(s.DTDEC) * double(s.DELT));
  if (s.DELT < s.DTMIN) s.DELT = s.DTMIN;
  // The upper bound comes last, so DTMIN > DTMAX ends with DTMAX.
  if (s.DELT > s.DTMAX) s.DELT = s.DTMAX;
  if (double(s.TIME) + double(s.DELT) > double(s.TCHANGE))
    s.DELT = to_real(double(s.TCHANGE) - double(s.TIME));
}

void measure_step_changes(Domain& s) {
  // Signed changes of largest magnitude; a later block replaces one only when strictly larger.
  real dp = 0, dso = 0, dsw = 0, dsg = 0;
  // The magnitude of each kept change is carried beside it.
  double adp = 0, adso = 0, adsw = 0, adsg = 0;
  auto keep = [](real& kept, double& magnitude, real now, real old) {
    const double change = double(now) - double(old);
    if (std::fabs(change) > magnitude) {
      kept = to_real(change);
      magnitude = std::fabs(double(kept));
    }
  };
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j) {
      const long c0 = s.shape.index(1, j, k);  // the x line's blocks follow one another
      for (long c = c0; c < c0 + s.NX; ++c) {
        keep(dp, adp, s.P[c], s.POLD[c]);
        keep(dso, adso, s.SO[c], s.SOOLD[c]);
        keep(dsw, adsw, s.SW[c], s.SWOLD[c]);
        keep(dsg, adsg, s.SG[c], s.SGOLD[c]);
      }
    }
  s.DPCHG = std::fabs(dp);
  s.DSCHG = std::fabs(dso);
  if (std::fabs(dsg) > s.DSCHG) s.DSCHG = std::fabs(dsg);
  if (std::fabs(dsw) > s.DSCHG) s.DSCHG = std::fabs(dsw);
}

bool accept_or_repeat(Domain& s) {
  if (double(s.DSMAX) > double(s.DSCHG) && double(s.DPMAX) > double(s.DPCHG)) return true;
  // A step that cannot shrink any further is taken with its large changes.
  if (s.DELT <= s.DTMIN) return true;
  if (s.DTDEC >= 1) return true;
  // A DTDEC just below 1 can round DTDEC x DELT back to DELT: that step cannot shrink either.
  const real reduced = to_real(double(s.DTDEC) * double(s.DELT));
  if (!(reduced < s.DELT)) return true;
  s.NREPEAT += 1;
  s.DELT = reduced;
  if (s.DELT < s.DTMIN) s.DELT = s.DTMIN;
  // Clip to the data-period change only when it still lies ahead: a first period of zero
  // length has TCHANGE = TIME and would otherwise leave a zero step.
  if (s.TCHANGE > s.TIME && double(s.TIME) + double(s.DELT) > double(s.TCHANGE))
    s.DELT = to_real(double(s.TCHANGE) - double(s.TIME));
  s.TEND = to_real(double(s.TIME) + double(s.DELT));
  return false;
}

int check_stopping_rules(const Domain& s) {
  // Written as "not within the limit" so that the comparisons match the rules as stated.
  if (!(s.WORLIM >= s.WOR)) return 1;
  if (double(s.GOR) * 1000.0 > double(s.GORLIM)) return 2;  // GOR is MSCF/STB, GORLIM SCF/STB
  if (!(s.PAVG >= s.PAVGMIN)) return 3;
  if (s.PAVG > s.PAVGMAX) return 4;
  return 0;
}

void write_stopping_message(int rule, recordio::OutputUnit& report) {
  // clang-format off
  switch (rule) {
    case 1: report.write(QFMT("(/,T15,'MAXIMUM WOR HAS BEEN EXCEEDED --- SIMULATION',' IS BEING TERMINATED',/,/)")); break;
    case 2: report.write(QFMT("(/,T15,'MAXIMUM GOR HAS BEEN EXCEEDED --- SIMULATION',' IS BEING TERMINATED',/,/)")); break;
    case 3: report.write(QFMT("(/,T15,'MINIMUM AVERAGE RESERVOIR PRESSURE WAS NOT',' ACHIEVED --- SIMULATION IS BEING TERMINATED',/,/)")); break;
    case 4: report.write(QFMT("(/,T15,'MAXIMUM AVERAGE RESERVOIR PRESSURE                   HAS BEEN EXCEEDED --- SIMULATION IS BEING TERMINATED',/,/)")); break;
    default: break;
  }
  // clang-format on
}

}  // namespace quelm::inline QUELM_PRECISION_NS
