// Deck check summary: what the deck sets up and what the run will write, for a person.
#include <cstdio>
#include <sstream>
#include <string>

#include "check/deck_check.h"
#include "deck/deck_io.h"
#include "state/well_types.h"

namespace quelm::inline QUELM_PRECISION_NS {
// Call it only after check_deck has returned without throwing: the first line states that the deck
// reads through, and nothing here tests it again.
std::string deck_summary(const Domain& s, const CheckedDeck& deck) {
  std::ostringstream o;
  o << kDeckName << ": the deck reads through to its end (line " << deck.last_line << ")\n";
  o << "title: " << name_of(s.RUNTITLE) << "\n";
  o << "grid: " << s.NX << " x " << s.NY << " x " << s.NZ << " blocks\n";
  o << "switches: KSNAP " << s.KSNAP << ", KZERO " << s.KZERO << ", KRST " << s.KRST << ", KMIC "
    << s.KMIC << "\n";
  // The two factors in the text are reciprocals: 1 lb/ft3 is 16.0185 mg/ml, so 1 mg/ml over 1 ft3
  // is 0.062428 lb.
  if (s.microbial_read) {
    // The model divides the concentrations (mg/ml) by RHOMIC and multiplies the nutrient they
    // consume, in mg/ml over a bulk volume in ft3, by GASNUT: these are the units it takes.
    o << "microbial constants, in the units the model takes them:\n"
      << "  RHOMIC " << deck::real_text(s.RHOMIC)
      << " mg/ml, the concentration unit (a biomass density of 1.1 g/cm3 is 1100; lb/ft3 x "
         "16.0185)\n"
      << "  GASNUT " << deck::real_text(s.GASNUT)
      << " ft3 of gas per (mg/ml x ft3) of nutrient consumed (a gas yield in ft3/lb x "
         "0.062428)\n";
  }
  o << "run control: NSTEPMAX " << s.NSTEPMAX << ", TIMEMAX " << deck::real_text(s.TIMEMAX)
    << " days, summary every " << deck::real_text(s.DTSUM) << " days\n";
  o << "data periods: " << deck.periods.size() << " (lines " << deck.initial_data_lines + 1
    << " to " << deck.last_line << ")\n";
  // Periods are counted from 1 here but from 0 in the JSON keys: period 2 is "periods[1]" there.
  int number = 0;
  for (const CheckedPeriod& p : deck.periods) {
    o << "  period " << ++number << " (lines " << p.first_line << "-" << p.last_line << "): NSTEP "
      << p.value<&Domain::NSTEP>() << ", DELT0 " << deck::real_text(p.value<&Domain::DELT0>())
      << " days, KMIC " << p.value<&Domain::KMIC>();
    // NEWWELLS has to be tested before the list, which is empty both for a period without a
    // definition and for a definition without wells.
    if (p.value<&Domain::NEWWELLS>() == 0) {
      o << ", wells unchanged\n";
      continue;
    }
    if (p.wells.empty()) {
      o << ", no wells (all shut in)\n";
      continue;
    }
    o << ", " << p.wells.size() << (p.wells.size() == 1 ? " well" : " wells") << "\n";
    for (const CheckedWell& w : p.wells) {
      // A code outside the table gives no row; the code itself is printed in either case.
      const WellTypeRow* type = find_well_type(w.WTYPE);
      o << "    " << w.id << ": " << (type != nullptr ? type->name : "unknown type") << " (type "
        << w.WTYPE << ") at column " << w.IW << ", row " << w.JW;
      // KTOP 3 with NLAY 2 prints "layers 3-4".
      if (w.NLAY == 1)
        o << ", layer " << w.KTOP << "\n";
      else
        o << ", layers " << w.KTOP << "-" << w.KTOP + w.NLAY - 1 << "\n";
    }
  }
  // These are the names the deck gives; the check itself had the readers write to the null device.
  o << "the run writes: OTNAM.TXT, report " << deck.report_name << ", summary " << deck.summary_name
    << "\n";
  if (s.KSNAP == 1) {
    const std::string prefix(s.SNAPPREFIX.data(), s.SNAPPREFIX.size());
    o << "  snapshots " << prefix << "SO01.DAT, " << prefix << "SO02.DAT, ... every "
      << deck::real_text(s.SNAPINTERVAL) << " days\n";
  } else {
    o << "  no snapshots\n";
  }
  // The parentheses are needed because << binds tighter than both == and the conditional operator.
  o << (s.KRST == 1 ? "  restart deck RESTAR3C.DAT at the end (refused if it already exists)\n"
                    : "  no restart deck\n");
  return o.str();
}

}  // namespace quelm::inline QUELM_PRECISION_NS
