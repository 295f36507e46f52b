// Initial pressures (hydrostatic equilibrium from the fluid contacts, per block or per layer),
// initial saturations, bubble points and the start-of-step copies.
#include <array>
#include <cmath>
#include <span>

#include "deck/deck.h"
#include "deck/deck_io.h"
#include "properties/table_lookup.h"

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

struct Contacts {
  real pwoc = 0;  // psia at the water-oil contact
  real pgoc = 0;  // psia at the gas-oil contact
  real dwoc = 0;  // ft, depth of the water-oil contact
  real dgoc = 0;  // ft, depth of the gas-oil contact
};

// Hydrostatic pressures: each zone's density is taken at its contact pressure, so pressure is
// linear in depth within a zone. Blocks exactly at either contact belong to the oil zone.
void equilibrium_pressures(Domain& s, const Contacts& c) {
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) {
        const double d = s.ELEV(i, j, k);
        if (d < double(c.dgoc)) {
          real bg = 0;
          interpolate_table(s.gas.P.data(), s.gas.BG.data(), s.gas.n, c.pgoc, bg);
          const real rho = to_real(double(s.RHOG) / double(bg));
          s.POLD(i, j, k) = to_real((d - double(c.dgoc)) * double(rho) / 144.0 + double(c.pgoc));
        } else if (d <= double(c.dwoc)) {
          real bo = 0;
          real rso = 0;
          interpolate_undersaturated(s.PBUB(i, j, k), s.BOSLP, s.oil.P.data(), s.oil.BO.data(),
                                     s.oil.n, c.pwoc, bo);
          interpolate_undersaturated(s.PBUB(i, j, k), s.RSOSLP, s.oil.P.data(), s.oil.RSO.data(),
                                     s.oil.n, c.pwoc, rso);
          const real rho = to_real((double(s.RHOG) * double(rso) + double(s.RHOO)) / double(bo));
          s.POLD(i, j, k) = to_real((d - double(c.dwoc)) * double(rho) / 144.0 + double(c.pwoc));
        } else {
          real bw = 0;
          real rsw = 0;
          interpolate_table(s.water.P.data(), s.water.BW.data(), s.water.n, c.pwoc, bw);
          interpolate_table(s.water.P.data(), s.water.RSW.data(), s.water.n, c.pwoc, rsw);
          const real rho = to_real((double(s.RHOG) * double(rsw) + double(s.RHOW)) / double(bw));
          s.POLD(i, j, k) = to_real((d - double(c.dwoc)) * double(rho) / 144.0 + double(c.pwoc));
        }
      }
}

// Gas saturation as the remainder 1 - SO - SW. Saturations that sum to one leave a round-off
// remainder (a few 1E-8 in single precision), which would book a free-gas volume that is not
// there. The bound of 1E-6, far below any gas saturation that flows, holds in both precisions,
// so that a deck starts from the same free gas in either.
real gas_remainder(real so, real sw) {
  const real sg = to_real(1.0 - double(so) - double(sw));
  return std::fabs(double(sg)) < double(real(1.0e-6)) ? 0 : sg;
}

// One record of NX values per row, K outermost.
void read_rows(Domain& s, RunFiles& files, Grid& a, const char* name) {
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      deck::read_values(files, {{name, std::span<real>(&a(1, j, k), s.NX)}}, s.ic_lines);
}

// One record of NZ values, one per layer.
void read_layers(Domain& s, RunFiles& files, std::array<real, kMaxNZ>& v, const char* name) {
  deck::read_values(files, {{name, std::span<real>(v.data(), s.NZ)}}, s.ic_lines);
}

void read_initial_pressures(Domain& s, RunFiles& files) {
  if (s.PINIT == 0) {
    Contacts c;
    deck::read_values(files,
                      {{"pressure at the water-oil contact", c.pwoc},
                       {"pressure at the gas-oil contact", c.pgoc},
                       {"depth of the water-oil contact", c.dwoc},
                       {"depth of the gas-oil contact", c.dgoc}},
                      s.ic_lines);
    equilibrium_pressures(s, c);
  } else if (s.PINIT == 1) {
    read_rows(s, files, s.POLD, "P");
  } else {
    std::array<real, kMaxNZ> layer{};
    read_layers(s, files, layer, "P");
    for (int k = 1; k <= s.NZ; ++k)
      for (int j = 1; j <= s.NY; ++j)
        for (int i = 1; i <= s.NX; ++i) s.POLD(i, j, k) = layer[k - 1];
  }
}

void read_initial_saturations(Domain& s, RunFiles& files) {
  if (s.SINIT == 0) {
    real so = 0, sw = 0, sg = 0;  // the gas value is read and replaced
    deck::read_values(files, {{"SO", so}, {"SW", sw}, {"SG", sg}}, s.ic_lines);
    sg = gas_remainder(so, sw);
    for (int k = 1; k <= s.NZ; ++k)
      for (int j = 1; j <= s.NY; ++j)
        for (int i = 1; i <= s.NX; ++i) {
          s.SOOLD(i, j, k) = s.SO(i, j, k) = so;
          s.SWOLD(i, j, k) = s.SW(i, j, k) = sw;
          s.SGOLD(i, j, k) = sg;  // keeps a negative remainder
          s.SG(i, j, k) = sg < 0 ? 0 : sg;
        }
  } else if (s.SINIT == 1) {
    read_rows(s, files, s.SO, "SO");
    read_rows(s, files, s.SW, "SW");
    for (int k = 1; k <= s.NZ; ++k)
      for (int j = 1; j <= s.NY; ++j)
        for (int i = 1; i <= s.NX; ++i) {
          const real sg = gas_remainder(s.SO(i, j, k), s.SW(i, j, k));
          s.SG(i, j, k) = sg < 0 ? 0 : sg;
          s.SOOLD(i, j, k) = s.SO(i, j, k);
          s.SWOLD(i, j, k) = s.SW(i, j, k);
          s.SGOLD(i, j, k) = s.SG(i, j, k);
        }
  } else {
    std::array<real, kMaxNZ> so{}, sw{};
    read_layers(s, files, so, "SO");
    read_layers(s, files, sw, "SW");
    for (int k = 1; k <= s.NZ; ++k) {
      const real sg = gas_remainder(so[k - 1], sw[k - 1]);  // no clamp per layer
      for (int j = 1; j <= s.NY; ++j)
        for (int i = 1; i <= s.NX; ++i) {
          s.SO(i, j, k) = s.SOOLD(i, j, k) = so[k - 1];
          s.SW(i, j, k) = s.SWOLD(i, j, k) = sw[k - 1];
          s.SG(i, j, k) = s.SGOLD(i, j, k) = sg;
        }
    }
  }
}

}  // namespace

void read_initial_conditions(Domain& s, RunFiles& files) {
  s.MBO = s.MBW = s.MBG = 0;
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) s.PBUB(i, j, k) = s.PBINIT;

  deck::skip_title(files, "initial", s.ic_lines);
  deck::read_values(files, {{"PINIT", s.PINIT}, {"SINIT", s.SINIT}}, s.ic_lines);

  read_initial_pressures(s, files);
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) s.P(i, j, k) = s.POLD(i, j, k);

  read_initial_saturations(s, files);
}

}  // namespace quelm::inline QUELM_PRECISION_NS
