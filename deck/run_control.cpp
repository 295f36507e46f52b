// Listing intervals, time-step and stopping limits, pressure-solver settings. This section is
// copied unchanged into a restart deck, so it advances neither deck line counter.
#include <string>

#include "deck/deck.h"
#include "deck/deck_io.h"

namespace quelm::inline QUELM_PRECISION_NS {

void read_run_control(Domain& s, RunFiles& files) {
  int uncounted = 0;
  Listings& l = s.listings;

  deck::skip_title(files, "run_control", uncounted);
  deck::read_values(files,
                    {{"convergence-message interval", l.lsor_interval},
                     {"coefficient-listing interval", l.coefficient_interval},
                     {"block-property listing interval", l.block_property_interval},
                     {"transmissibility listing switch", l.transmissibility_switch},
                     {"debug switch", l.debug}},
                    uncounted);
  // The time loop advances each counter by its interval when the step number reaches it.
  l.next_lsor = l.lsor_interval;
  l.next_coefficient = l.coefficient_interval;
  l.next_block_property = l.block_property_interval;

  deck::skip_title(files, "run_control", uncounted);
  deck::read_values(files,
                    {{"NSTEPMAX", s.NSTEPMAX},
                     {"DTINC", s.DTINC},
                     {"DTDEC", s.DTDEC},
                     {"TIMEMAX", s.TIMEMAX},
                     {"WORLIM", s.WORLIM},
                     {"GORLIM", s.GORLIM},
                     {"PAVGMIN", s.PAVGMIN},
                     {"PAVGMAX", s.PAVGMAX}},
                    uncounted);
  if (s.NSTEPMAX < 0)
    throw files.deck.error("expected NSTEPMAX of 0 or more, found " + std::to_string(s.NSTEPMAX));
  // clang-format off
  files.report.write(
      QFMT("(/,/,T15,'MAXIMUM NUMBER OF TIME-STEPS =',I5,/,T15,'FACTOR FOR INCREASING DELT =',F10.6,3X,'WHEN DSMAX AND DPMAX NOT EXCEEDED.',/,T15,'FACTOR FOR DECREASING DELT =',F10.6,3X,'WHEN DSMAX OR DPMAX IS EXCEEDED.',/,T15,'MAXIMUM SIMULATION TIME =',F11.6,/,T15,'MAXIMUM RESERVOIR WOR/TIME-STEP =',F8.0,' STB/STB',/,T15,'MAXIMUM RESERVOIR GOR/TIME-STEP =',F8.0,' SCF/STB',/,T15,'MINIMUM AVERAGE RESERVOIR PRESSURE/TIME-STEP =',F8.0,/,T15,'MAXIMUM AVERAGE RESERVOIR PRESSURE/TIME-STEP =',F8.0,/,/)"),
      s.NSTEPMAX, s.DTINC, s.DTDEC, s.TIMEMAX, s.WORLIM, s.GORLIM, s.PAVGMIN, s.PAVGMAX);
  // clang-format on

  deck::skip_title(files, "run_control", uncounted);
  deck::read_values(files,
                    {{"solution method code", s.METHOD},
                     {"MITR", s.MITR},
                     {"OMEGA", s.OMEGA},
                     {"TOL", s.TOL},
                     {"TOL1", s.TOL1},
                     {"DSMAX", s.DSMAX},
                     {"DPMAX", s.DPMAX}},
                    uncounted);
  // The method code chooses the echo only; the pressure equation is always solved by LSOR.
  switch (s.METHOD) {
    case 1:
      files.report.write(QFMT("(/,/,T15,'SOLUTION METHOD IS BAND')"));
      break;
    case 2:
      // clang-format off
      files.report.write(
          QFMT("(/,/,T15,'SOLUTION METHOD IS LSOR:',/,T20,'MAXIMUM NUMBER OF ITERATIONS      (MITR) = ',5X,I5,/,T20,'INITIAL ACCELERATION PARAMETER    (OMEGA) = ',F10.4,/,T20,'MAXIMUM PRESSURE RESIDUAL          (TOL) = ',F10.4,/,T20,'PARAMETER FOR CHANGING OMEGA      (TOL1) = ',F10.4)"),
          s.MITR, s.OMEGA, s.TOL, s.TOL1);
      // clang-format on
      break;
    case 3:
      files.report.write(QFMT("(/,/,T15,'SOLUTION METHOD IS D4.')"));
      break;
    default:
      break;
  }
  // clang-format off
  files.report.write(
      QFMT("(/,T15,'AUTOMATIC TIME STEP CRITERIA:',/,T20,'MAXIMUM ALLOWED SATURATION CHANGE (DSMAX) = ',F10.4,/,T20,'MAXIMUM ALLOWED PRESSURE CHANGE   (DPMAX) = ',F10.4,/)"),
      s.DSMAX, s.DPMAX);
  // clang-format on
}

}  // namespace quelm::inline QUELM_PRECISION_NS
