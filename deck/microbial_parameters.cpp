// Constants of the microbial system (growth, decay, clogging, chemotaxis, dispersion) with
// their echo; the nutrient and microbe concentrations start at zero.
#include <span>
#include <string>

#include "deck/deck.h"
#include "deck/deck_io.h"

namespace quelm::inline QUELM_PRECISION_NS {

void read_microbial_parameters(Domain& s, RunFiles& files) {
  recordio::OutputUnit& out = files.report;
  int& lines = s.deck_lines;

  deck::skip_title(files, "microbial", lines);
  out.write(QFMT("(/,/,30X,20('*'),'MICROBIAL SYSTEM PARAMETERS',20('*'),/)"));

  deck::read_values(files, {{"RHOMIC", s.RHOMIC}, {"YIELD", s.YIELD}, {"GASNUT", s.GASNUT}}, lines);
  // Both divide the growth and deposition terms of the transport equations.
  if (s.RHOMIC == 0) throw files.deck.error("expected RHOMIC other than 0, found 0");
  if (s.YIELD == 0) throw files.deck.error("expected YIELD other than 0, found 0");
  // clang-format off
  out.write(QFMT("(/,15X,'MICROBE DENSITY (LB/CU.FT.):    ',F15.3,/,15X,'CELL YIELD  COEFFICIENT:        ',F15.3,/,15X,'GAS PRODUCED BY NUTRIENT (CU.FT./LB): ',F12.7)"),
            s.RHOMIC, s.YIELD, s.GASNUT);
  // clang-format on

  deck::read_values(files,
                    {{"KCLOG", s.KCLOG},
                     {"KDECLOG", s.KDECLOG},
                     {"DECLEXP", s.DECLEXP},
                     {"PHITHR", s.PHITHR},
                     {"PERMFAC", s.PERMFAC}},
                    lines);
  // The declogging threshold PHITHR is read but not echoed.
  // clang-format off
  out.write(QFMT("(/,15X,'CLOGGING RATE CONSTANT (1/DAY): ',F15.3,/,15X,'DECLOGGING RATE CONSTANT (1/DAY):',F14.3,/,15X,'DECLOGGING COEFFICIENT:          ',F14.3,/,15X,'PERMEABILITY-POROSITY REDUCTION FACTOR:',F8.3)"),
            s.KCLOG, s.KDECLOG, s.DECLEXP, s.PERMFAC);
  // clang-format on

  deck::read_values(files, {{"KDECAY", s.KDECAY}, {"KHALF", s.KHALF}, {"MUMAX", s.MUMAX}}, lines);
  // clang-format off
  out.write(QFMT("(/,15X,'SPECIFIC DECAY CONSTANT (1/DAY):',F15.3,/,15X,'MONOD HALF GROWTH CONSTANT (MG/ML):',F12.1,/,15X,'MAXIMUM GROWTH RATE (1/DAY):    ',F15.3)"),
            s.KDECAY, s.KHALF, s.MUMAX);
  // clang-format on

  deck::read_values(files, {{"CHEMO", s.CHEMO}}, lines);
  out.write(QFMT("(/,15X,'CHEMOTATIC COEFFICIENT:         ',F15.3)"), s.CHEMO);

  deck::read_values(files, {{"ALPHAL", s.ALPHAL}, {"ALPHAT", s.ALPHAT}}, lines);
  // clang-format off
  out.write(QFMT("(/,15X,'LONGITUDINAL DISPERSIVITY (FT): ',F15.3,/,15X,'TRANSVERSE DISPERSIVITY (FT):   ',F15.3)"),
            s.ALPHAL, s.ALPHAT);
  // clang-format on

  deck::read_values(files, {{"TUMBLE", s.TUMBLE}}, lines);
  out.write(QFMT("(/,15X,'TUMBLING COEFFICIENT (FT*FT/DAY):',F14.3)"), s.TUMBLE);

  // DISP(direction, component): the x, y, z coefficients of one component are contiguous.
  deck::read_values(files, {{"DISPN", std::span<real>(&s.DISP(1, 1), 3)}}, lines);
  // clang-format off
  out.write(QFMT("(/,15X,'DISPERSION COEFFICIENT (FT*FT/DAY) FOR                NUTRIENT IN X, Y, & Z DIRECTIONS:',/,20X,3E20.5)"),
            std::span<const real>(&s.DISP(1, 1), 3));
  // clang-format on
  deck::read_values(files, {{"DISPM", std::span<real>(&s.DISP(1, 2), 3)}}, lines);
  // clang-format off
  out.write(QFMT("(/,15X,'DISPERSION COEFFICIENT (FT*FT/DAY) FOR                MICROBE IN X, Y, & Z DIRECTIONS:',/,20X,3E20.5)"),
            std::span<const real>(&s.DISP(1, 2), 3));
  // clang-format on

  // Nutrient in layers K' = 1..NZ, microbes in K' = NZ+1..2NZ.
  for (int kc = 1; kc <= kComponents * s.NZ; ++kc)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) s.C(i, j, kc) = 0;
  s.microbial_read = true;
}

}  // namespace quelm::inline QUELM_PRECISION_NS
