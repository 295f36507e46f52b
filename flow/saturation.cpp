// The explicit half of the IMPES step: new oil and water saturations of every block from a
// volume balance over the step with the solved pressures, gas by difference; the pore volume and
// fluid properties at the new pressure, the water fluxes for the microbial transport and the
// fluids-in-place sums. After acceptance: clean-up of isolated free gas and bubble-point
// tracking.
#include "flow/saturation.h"

#include "flow/fluid_books.h"
#include "properties/table_lookup.h"
#include "state/report_formats.h"
#include "state/sweep_lookup.h"

namespace quelm::inline QUELM_PRECISION_NS {

namespace {

// Water density at block conditions from the water table's RSW and BW at the block pressure.
real water_density(const Domain& s, real rsw, real bw) {
  return to_real((double(s.RHOG) * double(rsw) + double(s.RHOW)) / double(bw));
}

// PCOW at sw into the block's place in the sweep cache, with KRW there for the next pressure
// equation.
inline real read_pcow(Domain& s, const TableAxes& axes, real sw, long c) {
  SweepCache& w = s.sweep_cache;
  real pc = 0, kr = 0;
  interpolate_columns_at(locate_in_table(axes.sat_w, sw),
                         {s.rockfluid.PCOW.data(), s.rockfluid.KRW.data()}, {&pc, &kr});
  w.pcow[c] = pc;
  w.krw[c] = kr;
  w.pcow_sw[c] = sw;
  return pc;
}

}  // namespace

void update_saturations(Domain& s) {
  SweepCache& w = s.sweep_cache;
  SweepListing& listing = s.sweep_listing;
  s.VPTOT = 0;
  s.SUMO = s.SUMW = s.SUMFG = s.SUMDG = 0;
  listing.swept_blocks = 0;
  listing.update_listing = s.listings.debug != 0;
  listing.compressibility_listing = s.N == s.listings.next_block_property;

  // The pressures do not change during the sweep, so each block's properties at its new
  // pressure, and the water density from them, are evaluated once before it (they read nothing
  // the sweep changes before it reaches the block); PCOW follows each block's SW and is
  // refreshed when the sweep gives the block its new SW (an unvisited neighbour still shows its
  // start-of-sweep value). The rock compressibility at the start-of-step pressure is the one
  // the last sweep read where that sweep's new pressure is this one bit for bit, and so is
  // PCOW at an unchanged SW.
  const TableAxes axes = prepare_table_axes(s);
  std::vector<SweptProperties>& props = w.props;
  // Each block's index is formed once and serves every array (all share the state's shape).
  const BlockShape sh = s.shape;
  const long sj = sh.ni, sk = sh.nij;  // index steps to the next row and the next layer
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j) {
      const long c0 = sh.index(1, j, k);
      for (long c = c0; c < c0 + s.NX; ++c) {
        SweptProperties& pr = props[c];
        const real po = s.POLD[c];
        if (const SweptProperties* swept = swept_gas(s, c, po)) {
          w.cr_old[c] = swept->CR;
        } else {
          real cr_old = 0;
          interpolate_at(locate_in_table(axes.gas_p, po), s.gas.P.data(), s.gas.CR.data(), cr_old);
          w.cr_old[c] = cr_old;
        }
        evaluate_block_properties(s, axes, c, s.P[c], pr);
        w.water_density[c] = water_density(s, pr.RSW, pr.BW);
        const real sw = s.SW[c];
        if (!swept_pcow(s, c, sw)) read_pcow(s, axes, sw, c);
      }
    }
  w.props_formed = w.pcow_formed = true;

  const double delt = s.DELT;
  // The residual saturations and the pore-volume sum in locals: the sweep's stores could change
  // them, as far as the compiler can tell. Each value is the same.
  const real sor = s.SOR, swr = s.SWR;
  const double max_so = 1.0 - double(swr), max_sw = 1.0 - double(sor);
  real vptot = 0;
  const double grav = s.GRAV;
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j) {
      long c = sh.index(1, j, k);
      for (int i = 1; i <= s.NX; ++i, ++c) {
        // 1. Properties at the new pressure; rock compressibility at the old one.
        const real po = s.POLD[c], pn = s.P[c];
        const SweptProperties& pr = props[c];
        const real cr_old = w.cr_old[c];
        const real bon = pr.BO, bwn = pr.BW, bgn = pr.BG;

        // 2. Pore volume at the new pressure.
        const real vp = s.VP[c];
        const real vpn = to_real(((double(pn) - double(po)) * double(cr_old) + 1.0) * double(vp));
        vptot = to_real(double(vptot) + double(vpn));

        // 3. Pressure differences, neighbour minus block; 0 where there is no neighbour.
        const bool has_w = i > 1;
        const bool has_e = i < s.NX;
        const bool has_s = j > 1;
        const bool has_n = j < s.NY;
        const bool has_t = k > 1;
        const bool has_b = k < s.NZ;
        const real dpw = has_w ? to_real(double(s.P[c - 1]) - double(pn)) : 0;
        const real dpe = has_e ? to_real(double(s.P[c + 1]) - double(pn)) : 0;
        const real dps = has_s ? to_real(double(s.P[c - sj]) - double(pn)) : 0;
        const real dpn = has_n ? to_real(double(s.P[c + sj]) - double(pn)) : 0;
        const real dpt = has_t ? to_real(double(s.P[c - sk]) - double(pn)) : 0;
        const real dpb = has_b ? to_real(double(s.P[c + sk]) - double(pn)) : 0;

        // 4. Oil and water flow sums, in their fixed orders.
        const real fo = to_real(double(s.TLOT[c]) * double(dpt) + double(s.TLOB[c]) * double(dpb) +
                                double(s.TLOW[c]) * double(dpw) + double(s.TLOS[c]) * double(dps) +
                                double(s.TLOE[c]) * double(dpe) + double(s.TLON[c]) * double(dpn));
        const real fw = to_real(double(s.TLWE[c]) * double(dpe) + double(s.TLWS[c]) * double(dps) +
                                double(s.TLWT[c]) * double(dpt) + double(s.TLWB[c]) * double(dpb) +
                                double(s.TLWN[c]) * double(dpn) + double(s.TLWW[c]) * double(dpw));

        // 5. Volume balances with the start-of-step pore volume and formation volume factors.
        const double bob = s.BOB[c], bwb = s.BWB[c], bgb = s.BGB[c];
        const double soold = s.SOOLD[c], swold = s.SWOLD[c];
        real sw = to_real(
            ((double(fw) + double(s.GW[c]) - double(s.QWB[c])) * delt + double(vp) * swold / bwb) *
            double(bwn) / double(vpn));
        real so = to_real(
            ((double(s.GO[c]) + double(fo) - double(s.QOB[c])) * delt + soold * double(vp) / bob) *
            double(bon) / double(vpn));

        // 6. Limits, in this order; the oil saturation wins over the water when they overlap.
        if (!(so > sor)) so = sor;
        if (!(sw > swr)) sw = swr;
        if (!(max_so > double(so))) so = to_real(max_so);
        if (!(max_sw > double(sw))) sw = to_real(max_sw);
        real sg = to_real(1.0 - double(so) - double(sw));
        if (!(sg >= 0)) {
          sg = 0;
          sw = to_real(1.0 - double(so));
        }
        if (!(pr.RSO > 0) && !(pr.RSW > 0)) sg = 0;  // no dissolved gas: no free gas
        s.SO[c] = so;
        s.SW[c] = sw;
        s.SG[c] = sg;

        // 7. Capillary-gravity corrections of the water potential to each neighbour.
        const real rw = w.water_density[c];
        const real pc = read_pcow(s, axes, sw, c);
        const double elev = s.ELEV[c];
        auto head = [&](long n) {
          return to_real((double(s.ELEV[n]) - elev) * (double(rw) + double(w.water_density[n])) *
                             grav -
                         double(pc) + double(w.pcow[n]));
        };
        const real hw = has_w ? head(c - 1) : 0;
        const real he = has_e ? head(c + 1) : 0;
        const real hs = has_s ? head(c - sj) : 0;
        const real hn = has_n ? head(c + sj) : 0;
        const real ht = has_t ? head(c - sk) : 0;
        const real hb = has_b ? head(c + sk) : 0;

        // 8. Water flux per unit area: the mean of the two face fluxes, or the one inner face
        // of a boundary block; each face flux is taken over the neighbour's cross-section.
        real vwx = 0;
        if (has_w)
          vwx = to_real(double(vwx) + (double(dpw) - double(hw)) * double(s.TLWW[c]) /
                                          double(s.DY[c - 1]) / double(s.DZ[c - 1]) / 2.0);
        if (has_e)
          vwx = to_real(double(vwx) - (double(dpe) - double(he)) * double(s.TLWE[c]) /
                                          double(s.DY[c + 1]) / double(s.DZ[c + 1]) / 2.0);
        if (i == 1 || i == s.NX) vwx = to_real(double(vwx) * 2.0);
        real vwy = 0;
        if (has_s)
          vwy = to_real(double(vwy) + (double(dps) - double(hs)) * double(s.TLWS[c]) /
                                          double(s.DX[c - sj]) / double(s.DZ[c - sj]) / 2.0);
        if (has_n)
          vwy = to_real(double(vwy) - (double(dpn) - double(hn)) * double(s.TLWN[c]) /
                                          double(s.DX[c + sj]) / double(s.DZ[c + sj]) / 2.0);
        if (j == 1 || j == s.NY) vwy = to_real(double(vwy) * 2.0);
        real vwz = 0;
        if (has_t)
          vwz = to_real(double(vwz) + (double(dpt) - double(ht)) * double(s.TLWT[c]) /
                                          double(s.DY[c - sk]) / double(s.DX[c - sk]) / 2.0);
        if (has_b)
          vwz = to_real(double(vwz) - (double(dpb) - double(hb)) * double(s.TLWB[c]) /
                                          double(s.DY[c + sk]) / double(s.DX[c + sk]) / 2.0);
        if (k == 1 || k == s.NZ) vwz = to_real(double(vwz) * 2.0);
        s.VWX[c] = vwx;
        s.VWY[c] = vwy;
        s.VWZ[c] = vwz;

        // 9. Update listing values, with the start-of-step VP and factors still in place.
        SweepListing::UpdateBlock& cap = listing.blocks[listing.swept_blocks];
        if (listing.update_listing || listing.compressibility_listing) {
          cap.i = i;
          cap.j = j;
          cap.k = k;
        }
        if (listing.update_listing) {
          const double sgold = s.SGOLD[c];
          const real o_new = to_real(double(so) * double(vpn) / double(bon));
          const real o_old = to_real(soold * double(vp) / bob);
          const real w_new = to_real(double(sw) * double(vpn) / double(bwn));
          const real w_old = to_real(double(vp) * swold / bwb);
          const real g_new = to_real(double(sg) * double(vpn) / double(bgn));
          const real g_old = to_real(sgold * double(vp) / bgb);
          cap.records[0] = {pn, so, s.SOOLD[c], sw, s.SWOLD[c], sg, s.SGOLD[c], vpn};
          cap.records[1] = {s.GO[c], s.QOB[c], s.GW[c], s.QWB[c]};
          cap.records[2] = {fo, fw, s.DELT};
          cap.records[3] = {o_new, o_old, to_real(double(o_new) - double(o_old))};
          cap.records[4] = {w_new, w_old, to_real(double(w_new) - double(w_old))};
          cap.records[5] = {g_new, g_old, to_real(double(g_new) - double(g_old)), s.GG[c],
                            s.QGB[c]};
        }

        // 10-11. New pore volume and factors; the block joins the fluids-in-place sums.
        s.VP[c] = vpn;
        s.BOB[c] = bon;
        s.BWB[c] = bwn;
        s.BGB[c] = bgn;
        add_block_to_sums(s, c, pr.RSO, pr.RSW);

        // 12. Total compressibility at the new pressure (rock compressibility there too) with
        // the new saturations.
        s.CT[c] = block_total_compressibility(s, c, pr);

        // 13. Compressibility line of a block-property listing step.
        if (listing.compressibility_listing)
          cap.compressibility = {pr.CR, pr.co, pr.RSO, pr.cw, pr.RSW, pr.cg};
        ++listing.swept_blocks;
      }
    }
  s.VPTOT = vptot;
}

void write_update_listing(const Domain& s, recordio::OutputUnit& report) {
  const SweepListing& w = s.sweep_listing;
  if (!w.update_listing && !w.compressibility_listing) return;
  const recordio::Format& record = block_record_format();
  for (int b = 0; b < w.swept_blocks; ++b) {
    const SweepListing::UpdateBlock& cap = w.blocks[b];
    if (w.update_listing) {
      report.write(formats::gap());
      for (int r = 0; r < 6; ++r) {
        const int n = SweepListing::kUpdateRecordLength[r];
        report.write(record,
                     {cap.i, cap.j, cap.k, std::span<const real>(cap.records[r].data(), n)});
      }
    }
    if (w.compressibility_listing)
      report.write(record,
                   {cap.i, cap.j, cap.k, std::span<const real>(cap.compressibility.data(), 6)});
  }
}

void remove_isolated_gas(Domain& s) {
  const double trace = double(real(0.0001));
  const long sj = s.shape.ni, sk = s.shape.nij;  // index steps to the next row and layer
  auto held_gas = [&](long n) { return double(s.SGOLD[n]) > trace; };
  // Each block reads only start-of-step gas and clears only its own: any order of the blocks
  // gives the same result, and each x line's blocks follow one another.
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j) {
      long c = s.shape.index(1, j, k);
      for (int i = 1; i <= s.NX; ++i, ++c) {
        // Free gas of a block above its bubble point, whose pressure did not rise, with no
        // neighbour that held free gas at the start of the step has no source: it is cleared.
        if (!(s.P[c] <= s.POLD[c] && s.PBUB[c] <= s.P[c])) continue;
        const bool fed = (i > 1 && held_gas(c - 1)) || (i < s.NX && held_gas(c + 1)) ||
                         (j > 1 && held_gas(c - sj)) || (j < s.NY && held_gas(c + sj)) ||
                         (k > 1 && held_gas(c - sk)) || (k < s.NZ && held_gas(c + sk));
        if (!fed) s.SG[c] = 0;
      }
    }
}

void track_bubble_points(Domain& s) {
  const OilTable& o = s.oil;
  const double trace = double(real(0.0001));
  const TableAxes axes = prepare_table_axes(s);
  // Each block changes only its own bubble point: the blocks are taken line by line.
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j) {
      const long c0 = s.shape.index(1, j, k);
      for (long c = c0; c < c0 + s.NX; ++c) {
        const real sg = s.SG[c];
        if (!(double(sg) > trace)) continue;
        // Saturated properties at the lower of the pressure and the current bubble point.
        real pe = s.P[c];
        if (s.PBUB[c] < pe) pe = s.PBUB[c];
        real bo = 0, rs = 0, bg = 0;
        // A block the sweep evaluated at this pressure, at or below its bubble point then, has
        // these saturated values already.
        const SweptProperties* const swept = swept_oil(s, c, pe, pe);
        if (swept && swept_gas(s, c, pe)) {
          bo = swept->BO;
          rs = swept->RSO;
          bg = swept->BG;
        } else {
          const TablePoint at_pe = locate_in_table(axes.oil_p, pe);
          interpolate_at(at_pe, o.P.data(), o.BO.data(), bo);
          interpolate_at(at_pe, o.P.data(), o.RSO.data(), rs);
          interpolate_at(axes.gas_p_is_oil_p ? at_pe : locate_in_table(axes.gas_p, pe),
                         s.gas.P.data(), s.gas.BG.data(), bg);
        }
        const real so = s.SO[c];
        if (so == 0) continue;
        // The solution ratio the oil would have with all the free gas dissolved, and the
        // bubble point of that ratio by the inverse look-up of the oil table.
        const real rt = to_real(double(sg) * double(bo) / (double(so) * double(bg)) + double(rs));
        interpolate_at(locate_in_table(axes.oil_rso, rt), o.RSO.data(), o.P.data(), s.PBUB[c]);
      }
    }
}

void write_old_new_listing(const Domain& s, recordio::OutputUnit& report) {
  const recordio::Format& record = block_record_format();
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) {
        report.write(record, i, j, k, s.POLD(i, j, k), s.SOOLD(i, j, k), s.SWOLD(i, j, k),
                     s.SGOLD(i, j, k));
        report.write(record, i, j, k, s.P(i, j, k), s.SO(i, j, k), s.SW(i, j, k), s.SG(i, j, k));
      }
}

}  // namespace quelm::inline QUELM_PRECISION_NS
