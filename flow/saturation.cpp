// The explicit half of the IMPES step: new oil and water saturations of every block from a
// volume balance over the step with the solved pressures, gas by difference; the pore volume and
// fluid properties at the new pressure, the water fluxes for the microbial transport and the
// fluids-in-place sums. After acceptance: clean-up of isolated free gas and bubble-point
// tracking.
#include "flow/saturation.h"

#include "flow/fluid_books.h"
#include "properties/table_lookup.h"
#include "state/report_formats.h"

namespace quelm::inline QUELM_PRECISION_NS {

namespace {

inline real f(double v) {
  return static_cast<real>(v);
}

inline int block_index(const Domain& s, int i, int j, int k) {
  return s.P.index(i, j, k);
}

// Water density at block conditions from the water table's RSW and BW at the block pressure.
real water_density(const Domain& s, real rsw, real bw) {
  return f((double(s.RHOG) * rsw + s.RHOW) / bw);
}

real pcow_at(const Domain& s, const TableAxes& axes, real sw) {
  real pc = 0;
  interpolate_at(locate_in_table(axes.sat_w, sw), s.rockfluid.SAT.data(), s.rockfluid.PCOW.data(),
                 pc);
  return pc;
}

}  // namespace

void update_saturations(Domain& s) {
  driver::Work& w = s.driver_work;
  s.VPTOT = 0;
  s.SUMO = s.SUMW = s.SUMFG = s.SUMDG = 0;
  w.swept_blocks = 0;
  w.update_listing = s.listings.debug != 0;
  w.compressibility_listing = s.N == s.listings.next_block_property;

  // The pressures do not change during the sweep, so each block's properties at its new
  // pressure, and the water density from them, are evaluated once before it (they read nothing
  // the sweep changes before it reaches the block); PCOW follows each block's SW and is
  // refreshed when the sweep gives the block its new SW (an unvisited neighbour still shows its
  // start-of-sweep value).
  const TableAxes axes = prepare_table_axes(s);
  std::vector<BlockProperties>& props = w.props;
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) {
        BlockProperties& pr = props[block_index(s, i, j, k)];
        evaluate_block_properties(s, axes, i, j, k, s.P(i, j, k), pr);
        w.water_density[block_index(s, i, j, k)] = water_density(s, pr.RSW, pr.BW);
        w.pcow[block_index(s, i, j, k)] = pcow_at(s, axes, s.SW(i, j, k));
      }

  const double delt = s.DELT;
  const double grav = s.GRAV;
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) {
        // 1. Properties at the new pressure; rock compressibility at the old one.
        const real po = s.POLD(i, j, k), pn = s.P(i, j, k);
        const BlockProperties& pr = props[block_index(s, i, j, k)];
        real cr_old = 0;
        interpolate_at(locate_in_table(axes.gas_p, po), s.gas.P.data(), s.gas.CR.data(), cr_old);
        const real bon = pr.BO, bwn = pr.BW, bgn = pr.BG;

        // 2. Pore volume at the new pressure.
        const real vp = s.VP(i, j, k);
        const real vpn = f(((double(pn) - po) * cr_old + 1.0) * vp);
        s.VPTOT = f(double(s.VPTOT) + vpn);

        // 3. Pressure differences, neighbour minus block; 0 where there is no neighbour.
        const bool has_w = i > 1, has_e = i<s.NX, has_s = j> 1, has_n = j < s.NY;
        const bool has_t = k > 1, has_b = k < s.NZ;
        const real dpw = has_w ? f(double(s.P(i - 1, j, k)) - pn) : 0;
        const real dpe = has_e ? f(double(s.P(i + 1, j, k)) - pn) : 0;
        const real dps = has_s ? f(double(s.P(i, j - 1, k)) - pn) : 0;
        const real dpn = has_n ? f(double(s.P(i, j + 1, k)) - pn) : 0;
        const real dpt = has_t ? f(double(s.P(i, j, k - 1)) - pn) : 0;
        const real dpb = has_b ? f(double(s.P(i, j, k + 1)) - pn) : 0;

        // 4. Oil and water flow sums, in their fixed orders.
        const real fo = f(double(s.TLOT(i, j, k)) * dpt + double(s.TLOB(i, j, k)) * dpb +
                          double(s.TLOW(i, j, k)) * dpw + double(s.TLOS(i, j, k)) * dps +
                          double(s.TLOE(i, j, k)) * dpe + double(s.TLON(i, j, k)) * dpn);
        const real fw = f(double(s.TLWE(i, j, k)) * dpe + double(s.TLWS(i, j, k)) * dps +
                          double(s.TLWT(i, j, k)) * dpt + double(s.TLWB(i, j, k)) * dpb +
                          double(s.TLWN(i, j, k)) * dpn + double(s.TLWW(i, j, k)) * dpw);

        // 5. Volume balances with the start-of-step pore volume and formation volume factors.
        const double bob = s.BOB(i, j, k), bwb = s.BWB(i, j, k), bgb = s.BGB(i, j, k);
        const double soold = s.SOOLD(i, j, k), swold = s.SWOLD(i, j, k);
        real sw =
            f(((double(fw) + s.GW(i, j, k) - s.QWB(i, j, k)) * delt + double(vp) * swold / bwb) *
              bwn / vpn);
        real so = f(((double(s.GO(i, j, k)) + fo - s.QOB(i, j, k)) * delt + soold * vp / bob) *
                    bon / vpn);

        // 6. Limits, in this order; the oil saturation wins over the water when they overlap.
        if (!(so > s.SOR)) so = s.SOR;
        if (!(sw > s.SWR)) sw = s.SWR;
        if (!(1.0 - double(s.SWR) > so)) so = f(1.0 - double(s.SWR));
        if (!(1.0 - double(s.SOR) > sw)) sw = f(1.0 - double(s.SOR));
        real sg = f(1.0 - double(so) - sw);
        if (!(sg >= 0)) {
          sg = 0;
          sw = f(1.0 - double(so));
        }
        if (!(pr.RSO > 0) && !(pr.RSW > 0)) sg = 0;  // no dissolved gas: no free gas
        s.SO(i, j, k) = so;
        s.SW(i, j, k) = sw;
        s.SG(i, j, k) = sg;

        // 7. Capillary-gravity corrections of the water potential to each neighbour.
        const int c = block_index(s, i, j, k);
        const real rw = w.water_density[c];
        const real pc = pcow_at(s, axes, sw);
        w.pcow[c] = pc;
        const double elev = s.ELEV(i, j, k);
        auto head = [&](int ni, int nj, int nk) {
          const int n = block_index(s, ni, nj, nk);
          return f((double(s.ELEV(ni, nj, nk)) - elev) * (double(rw) + w.water_density[n]) * grav -
                   pc + w.pcow[n]);
        };
        const real hw = has_w ? head(i - 1, j, k) : 0;
        const real he = has_e ? head(i + 1, j, k) : 0;
        const real hs = has_s ? head(i, j - 1, k) : 0;
        const real hn = has_n ? head(i, j + 1, k) : 0;
        const real ht = has_t ? head(i, j, k - 1) : 0;
        const real hb = has_b ? head(i, j, k + 1) : 0;

        // 8. Water flux per unit area: the mean of the two face fluxes, or the one inner face
        // of a boundary block; each face flux is taken over the neighbour's cross-section.
        real vwx = 0;
        if (has_w)
          vwx = f(vwx + (double(dpw) - hw) * s.TLWW(i, j, k) / s.DY(i - 1, j, k) /
                            s.DZ(i - 1, j, k) / 2.0);
        if (has_e)
          vwx = f(vwx - (double(dpe) - he) * s.TLWE(i, j, k) / s.DY(i + 1, j, k) /
                            s.DZ(i + 1, j, k) / 2.0);
        if (i == 1 || i == s.NX) vwx = f(double(vwx) * 2.0);
        real vwy = 0;
        if (has_s)
          vwy = f(vwy + (double(dps) - hs) * s.TLWS(i, j, k) / s.DX(i, j - 1, k) /
                            s.DZ(i, j - 1, k) / 2.0);
        if (has_n)
          vwy = f(vwy - (double(dpn) - hn) * s.TLWN(i, j, k) / s.DX(i, j + 1, k) /
                            s.DZ(i, j + 1, k) / 2.0);
        if (j == 1 || j == s.NY) vwy = f(double(vwy) * 2.0);
        real vwz = 0;
        if (has_t)
          vwz = f(vwz + (double(dpt) - ht) * s.TLWT(i, j, k) / s.DY(i, j, k - 1) /
                            s.DX(i, j, k - 1) / 2.0);
        if (has_b)
          vwz = f(vwz - (double(dpb) - hb) * s.TLWB(i, j, k) / s.DY(i, j, k + 1) /
                            s.DX(i, j, k + 1) / 2.0);
        if (k == 1 || k == s.NZ) vwz = f(double(vwz) * 2.0);
        s.VWX(i, j, k) = vwx;
        s.VWY(i, j, k) = vwy;
        s.VWZ(i, j, k) = vwz;

        // 9. Update listing values, with the start-of-step VP and factors still in place.
        driver::Work::UpdateBlock& cap = w.blocks[w.swept_blocks];
        cap.i = i;
        cap.j = j;
        cap.k = k;
        if (w.update_listing) {
          const double sgold = s.SGOLD(i, j, k);
          const real o_new = f(double(so) * vpn / bon), o_old = f(soold * vp / bob);
          const real w_new = f(double(sw) * vpn / bwn), w_old = f(double(vp) * swold / bwb);
          const real g_new = f(double(sg) * vpn / bgn), g_old = f(sgold * vp / bgb);
          cap.records[0] = {pn, so, s.SOOLD(i, j, k), sw, s.SWOLD(i, j, k), sg, s.SGOLD(i, j, k),
                            vpn};
          cap.records[1] = {s.GO(i, j, k), s.QOB(i, j, k), s.GW(i, j, k), s.QWB(i, j, k)};
          cap.records[2] = {fo, fw, s.DELT};
          cap.records[3] = {o_new, o_old, f(double(o_new) - o_old)};
          cap.records[4] = {w_new, w_old, f(double(w_new) - w_old)};
          cap.records[5] = {g_new, g_old, f(double(g_new) - g_old), s.GG(i, j, k), s.QGB(i, j, k)};
        }

        // 10-11. New pore volume and factors; the block joins the fluids-in-place sums.
        s.VP(i, j, k) = vpn;
        s.BOB(i, j, k) = bon;
        s.BWB(i, j, k) = bwn;
        s.BGB(i, j, k) = bgn;
        add_block_to_sums(s, i, j, k, pr.RSO, pr.RSW);

        // 12. Total compressibility at the new pressure (rock compressibility there too) with
        // the new saturations.
        s.CT(i, j, k) = block_total_compressibility(s, i, j, k, pr);

        // 13. Compressibility line of a block-property listing step.
        if (w.compressibility_listing)
          cap.compressibility = {pr.CR, pr.co, pr.RSO, pr.cw, pr.RSW, pr.cg};
        ++w.swept_blocks;
      }
}

void write_update_listing(const Domain& s, recordio::OutputUnit& report) {
  const driver::Work& w = s.driver_work;
  if (!w.update_listing && !w.compressibility_listing) return;
  const recordio::Format& record = block_record_format();
  for (int b = 0; b < w.swept_blocks; ++b) {
    const driver::Work::UpdateBlock& cap = w.blocks[b];
    if (w.update_listing) {
      report.write(formats::gap());
      for (int r = 0; r < 6; ++r) {
        const int n = driver::Work::kUpdateRecordLength[r];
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
  auto held_gas = [&](int i, int j, int k) { return double(s.SGOLD(i, j, k)) > trace; };
  for (int i = 1; i <= s.NX; ++i)
    for (int j = 1; j <= s.NY; ++j)
      for (int k = 1; k <= s.NZ; ++k) {
        // Free gas of a block above its bubble point, whose pressure did not rise, with no
        // neighbour that held free gas at the start of the step has no source: it is cleared.
        if (!(s.P(i, j, k) <= s.POLD(i, j, k) && s.PBUB(i, j, k) <= s.P(i, j, k))) continue;
        const bool fed = (i > 1 && held_gas(i - 1, j, k)) || (i < s.NX && held_gas(i + 1, j, k)) ||
                         (j > 1 && held_gas(i, j - 1, k)) || (j < s.NY && held_gas(i, j + 1, k)) ||
                         (k > 1 && held_gas(i, j, k - 1)) || (k < s.NZ && held_gas(i, j, k + 1));
        if (!fed) s.SG(i, j, k) = 0;
      }
}

void track_bubble_points(Domain& s) {
  const OilTable& o = s.oil;
  const double trace = double(real(0.0001));
  const TableAxes axes = prepare_table_axes(s);
  for (int i = 1; i <= s.NX; ++i)
    for (int j = 1; j <= s.NY; ++j)
      for (int k = 1; k <= s.NZ; ++k) {
        const real sg = s.SG(i, j, k);
        if (!(double(sg) > trace)) continue;
        // Saturated properties at the lower of the pressure and the current bubble point.
        real pe = s.P(i, j, k);
        if (s.PBUB(i, j, k) < pe) pe = s.PBUB(i, j, k);
        real bo = 0, rs = 0, bg = 0;
        const TablePoint at_pe = locate_in_table(axes.oil_p, pe);
        interpolate_at(at_pe, o.P.data(), o.BO.data(), bo);
        interpolate_at(at_pe, o.P.data(), o.RSO.data(), rs);
        interpolate_at(locate_in_table(axes.gas_p, pe), s.gas.P.data(), s.gas.BG.data(), bg);
        const real so = s.SO(i, j, k);
        if (so == 0) continue;
        // The solution ratio the oil would have with all the free gas dissolved, and the
        // bubble point of that ratio by the inverse look-up of the oil table.
        const real rt = f(double(sg) * bo / (double(so) * bg) + rs);
        interpolate_at(locate_in_table(axes.oil_rso, rt), o.RSO.data(), o.P.data(),
                       s.PBUB(i, j, k));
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
