// Porosity and permeabilities by input code, the as-read porosity PHIO, the total pore volume
// PVTOT, and the rock-property node modifications.
#include <array>
#include <cstdio>
#include <string>

#include "deck/array_echo.h"
#include "deck/deck.h"
#include "deck/deck_io.h"

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

using deck::CodedArray;
using deck::Layout;
using deck::RowFormat;
using recordio::Format;

// Group order PHI, KX, KY, KZ.
// clang-format off
const CodedArray kRock[4] = {
    {{"PHI",
      Format("(/,/,T15,'**********POROSITY DISTRIBUTION FOLLOWS**********',/)"),
      Format("(/,/,T15,'**********POROSITY NODE MODIFICATIONS**********',/,/,T15,'     I    J    K         NEW PHI VALUE')"),
      RowFormat::kPorosity},
     Format("(T15,'POROSITY (PHI) IS INITIALLY SET AT',F8.4,' FOR ALL',' NODES',/,/)"),
     Format("(/,/,T15,'POROSITY IN LAYER',I5,' IS INITIALLY SET AT',F8.5,' FOR ALL NODES',/)"),
     Layout::kByLayer},
    {{"KX",
      Format("(/,/,T15,'**********PERMEABILITY (KX) DISTRIBUTION**********',/)"),
      Format("(/,/,T15,'**********PERMEABILITY (KX) NODE MODIFICATIONS','**********',/,/,T15,'     I    J    K         NEW KX VALUE')"),
      RowFormat::kPermeability},
     Format("(T15,'PERMEABILITY (KX) IS INITIALLY',' SET AT',F10.4,' FOR ALL NODES',/,/)"),
     Format("(T15,'PERMEABILITY (KX) IN LAYER',I5,' IS INITIALLY SET AT',F8.2,' FOR ALL NODES',/)"),
     Layout::kPermeability},
    {{"KY",
      Format("(/,/,T15,'**********PERMEABILITY (KY) DISTRIBUTION**********',/)"),
      Format("(/,/,T15,'**********PERMEABILITY (KY) NODE MODIFICATIONS','**********',/,/,T15,'     I    J    K         NEW KY VALUE')"),
      RowFormat::kPermeability},
     Format("(T15,'PERMEABILITY (KY) IS INITIALLY',' SET AT',F10.4,' FOR ALL NODES',/,/)"),
     Format("(T15,'PERMEABILITY (KY) IN LAYER',I5,' IS INITIALLY SET AT',F8.2,' FOR ALL NODES',/)"),
     Layout::kPermeability},
    {{"KZ",
      Format("(/,/,T15,'**********PERMEABILITY (KZ) DISTRIBUTION**********',/)"),
      Format("(/,/,T15,'**********PERMEABILITY (KZ) NODE MODIFICATIONS','**********',/,/,T15,'     I    J    K         NEW KZ VALUE')"),
      RowFormat::kPermeability},
     Format("(T15,'PERMEABILITY (KZ) IS INITIALLY',' SET AT',F10.4,' FOR ALL NODES',/,/)"),
     Format("(T15,'PERMEABILITY (KZ) IN LAYER',I5,' IS INITIALLY SET AT',F8.2,' FOR ALL NODES',/)"),
     Layout::kPermeability},
};
// clang-format on

Grid& rock_array(Domain& s, int n) {
  // The index follows the order of kRock and of the input codes. Any value other than 0, 1 or 2
  // yields KZ, so a caller must keep n within 0 to 3.
  switch (n) {
    case 0:
      return s.PHI();
    case 1:
      return s.KX;
    case 2:
      return s.KY;
    default:
      return s.KZ;
  }
}

// PVTOT and PHIO from the porosity as the input codes gave it, before any node modification.
void accumulate_pore_volume(Domain& s) {
  // The sum builds up in the state itself, so it has to start from zero here.
  s.PVTOT = 0;
  const Grid& phi = s.PHI();
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) {
        // ((DY x DZ) x DX) x PHI + PVTOT, rounded to a real after every block.
        s.PVTOT = to_real(double(s.DY(i, j, k)) * double(s.DZ(i, j, k)) * double(s.DX(i, j, k)) *
                              double(phi(i, j, k)) +
                          double(s.PVTOT));
        s.PHIO(i, j, k) = phi(i, j, k);
      }
}

}  // namespace

// Needs the block sizes and NX, NY, NZ in place for the pore volume, and must finish before
// compute_transmissibility, which takes KX, KY and KZ from the state.
void read_rock_properties(Domain& s, RunFiles& files) {
  deck::skip_title(files, "rock", s.deck_lines);
  std::array<int, 4> codes{};
  // All four codes precede the first array in the deck, so they are held here until the array each
  // belongs to is read.
  deck::read_values(files,
                    {{"PHI input code", codes[0]},
                     {"KX input code", codes[1]},
                     {"KY input code", codes[2]},
                     {"KZ input code", codes[3]}},
                    s.deck_lines);

  deck::read_coded_array(s, files, s.PHI(), kRock[0], codes[0]);
  // Has to run between the porosity read and the modifications at the end: a block changed there
  // from 0.2 to 0.3 still counts as 0.2 in PVTOT and PHIO. The negated test that follows refuses a
  // NaN total as well as zero or a negative one.
  accumulate_pore_volume(s);
  // The injected pore volumes are reported as fractions of PVTOT.
  if (!(s.PVTOT > 0))
    throw files.deck.error("expected a total pore volume PVTOT above 0 from the porosity, found " +
                           deck::real_text(s.PVTOT));
  deck::write_gap(files);

  // Starts at 1 because porosity, index 0, is already read. One index picks the array, its texts
  // and its code, so the three orders must agree.
  for (int n = 1; n < 4; ++n) {
    deck::read_coded_array(s, files, rock_array(s, n), kRock[n], codes[n]);
    deck::write_gap(files);
  }

  // Same order as kRock, since the two lists are handed over together and matched by position.
  Grid* const arrays[4] = {&s.PHI(), &s.KX, &s.KY, &s.KZ};
  deck::read_group_modifications(s, files, "rock", kRock, arrays);
}

}  // namespace quelm::inline QUELM_PRECISION_NS
