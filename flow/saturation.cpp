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

// 1. The property pass, before the sweep. The pressures do not change during the sweep, so each
// block's properties at its new pressure, and the water density from them, are evaluated once
// before it (they read nothing the sweep changes before it reaches the block); PCOW follows each
// block's SW and is refreshed when the sweep gives the block its new SW (an unvisited neighbour
// still shows its start-of-sweep value). The rock compressibility at the start-of-step pressure is
// the one the last sweep read where that sweep's new pressure is this one bit for bit, and so is
// PCOW at an unchanged SW.
void evaluate_sweep_properties(Domain& s, const TableAxes& axes) {
  SweepCache& w = s.sweep_cache;
  const BlockShape sh = s.shape;
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j) {
      const long c0 = sh.index(1, j, k);
      for (long c = c0; c < c0 + s.NX; ++c) {
        SweptProperties& pr = w.props[c];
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
}

// What every block of one sweep reads, in locals: the sweep's stores could change the state's
// copies, as far as the compiler can tell. Each value is the same.
struct SweepConstants {
  double delt;
  real sor, swr;          // residual oil and water saturations
  double max_so, max_sw;  // 1 - SWR and 1 - SOR
  double grav;
  long sj, sk;  // index steps to the next row and the next layer
};

SweepConstants sweep_constants(const Domain& s) {
  const real sor = s.SOR, swr = s.SWR;
  return {s.DELT, sor, swr, 1.0 - double(swr), 1.0 - double(sor), s.GRAV, s.shape.ni, s.shape.nij};
}

// The block the sweep is at: its index (formed once, it serves every array: all share the
// state's shape), its place and which of its six neighbours exist.
struct SweptBlock {
  long c;
  int i, j, k;
  bool has_w, has_e, has_s, has_n, has_t, has_b;
};

SweptBlock swept_block(const Domain& s, long c, int i, int j, int k) {
  SweptBlock b;
  b.c = c;
  b.i = i;
  b.j = j;
  b.k = k;
  b.has_w = i > 1;
  b.has_e = i < s.NX;
  b.has_s = j > 1;
  b.has_n = j < s.NY;
  b.has_t = k > 1;
  b.has_b = k < s.NZ;
  return b;
}

// One value per face of a block, 0 where there is no neighbour.
struct FaceValues {
  real w = 0, e = 0, s = 0, n = 0, t = 0, b = 0;
};

// The block balance: what the volume balance of one block reads and gives.
struct BlockBalance {
  real pn = 0;                  // new pressure
  real vp = 0, vpn = 0;         // pore volume at the start of the step and at the new pressure
  FaceValues dp;                // pressure differences, neighbour minus block
  real fo = 0, fw = 0;          // oil and water flow sums
  real so = 0, sw = 0, sg = 0;  // new saturations
};

// What the limits added to a block's oil, water and gas (stock-tank ft3, SCF; negative:
// removed), against the volume balance's so_raw and sw_raw and the gas they leave.
struct LimitAmounts {
  double oil = 0, water = 0, gas = 0;
};

// 3. Pressure differences, neighbour minus block.
inline FaceValues pressure_differences(const Domain& s, const SweptBlock& b,
                                       const SweepConstants& k, real pn) {
  const long c = b.c;
  FaceValues dp;
  if (b.has_w) dp.w = to_real(double(s.P[c - 1]) - double(pn));
  if (b.has_e) dp.e = to_real(double(s.P[c + 1]) - double(pn));
  if (b.has_s) dp.s = to_real(double(s.P[c - k.sj]) - double(pn));
  if (b.has_n) dp.n = to_real(double(s.P[c + k.sj]) - double(pn));
  if (b.has_t) dp.t = to_real(double(s.P[c - k.sk]) - double(pn));
  if (b.has_b) dp.b = to_real(double(s.P[c + k.sk]) - double(pn));
  return dp;
}

// 6. Limits, in this order; the oil saturation wins over the water when they overlap. True
// when a limit moved the oil or the water saturation from what the volume balance gave.
inline bool limit_saturations(BlockBalance& bal, const SweepConstants& k,
                              const SweptProperties& pr) {
  real so = bal.so, sw = bal.sw;
  bool moved = false;
  if (!(so > k.sor)) {
    so = k.sor;
    moved = true;
  }
  if (!(sw > k.swr)) {
    sw = k.swr;
    moved = true;
  }
  if (!(k.max_so > double(so))) {
    so = to_real(k.max_so);
    moved = true;
  }
  if (!(k.max_sw > double(sw))) {
    sw = to_real(k.max_sw);
    moved = true;
  }
  real sg = to_real(1.0 - double(so) - double(sw));
  if (!(sg >= 0)) {
    sg = 0;
    sw = to_real(1.0 - double(so));
    moved = true;
  }
  if (!(pr.RSO > 0) && !(pr.RSW > 0)) sg = 0;  // no dissolved gas: no free gas
  bal.so = so;
  bal.sw = sw;
  bal.sg = sg;
  return moved;
}

// What the limits gave a block against its volume balance's so_raw and sw_raw. The gas the
// volume balance leaves is 1 - so_raw - sw_raw; the limits move it by what they give the oil
// and water. A block without dissolved gas holds no gas at all, whatever the volume balance
// leaves: its gas is not counted. Kept out of line: most blocks of most steps take no limit.
[[gnu::noinline]] void count_limit_amounts(const BlockBalance& bal, real so_raw, real sw_raw,
                                           const SweptProperties& pr, LimitAmounts& t) {
  const double vpn = bal.vpn;
  const double d_so = double(bal.so) - double(so_raw), d_sw = double(bal.sw) - double(sw_raw);
  const double oil = d_so * vpn / double(pr.BO), water = d_sw * vpn / double(pr.BW);
  t.oil += oil;
  t.water += water;
  if (pr.RSO > 0 || pr.RSW > 0) {
    const double d_sg = double(bal.sg) - (1.0 - double(so_raw) - double(sw_raw));
    t.gas += d_sg * vpn / double(pr.BG) + double(pr.RSO) * oil + double(pr.RSW) * water;
  }
}

// 1-6. The block balance: pore volume at the new pressure, flow sums, volume balances and
// limits; the block takes its new saturations.
inline BlockBalance balance_block(Domain& s, const SweptBlock& b, const SweepConstants& k,
                                  const SweptProperties& pr, LimitAmounts& limits) {
  const long c = b.c;
  BlockBalance bal;
  // 1. Properties at the new pressure from the property pass; rock compressibility at the old.
  const real po = s.POLD[c];
  bal.pn = s.P[c];
  const real cr_old = s.sweep_cache.cr_old[c];

  // 2. Pore volume at the new pressure.
  bal.vp = s.VP[c];
  bal.vpn = to_real(((double(bal.pn) - double(po)) * double(cr_old) + 1.0) * double(bal.vp));

  // 3-4. Oil and water flow sums, in their fixed orders.
  bal.dp = pressure_differences(s, b, k, bal.pn);
  const FaceValues& dp = bal.dp;
  bal.fo = to_real(double(s.TLOT[c]) * double(dp.t) + double(s.TLOB[c]) * double(dp.b) +
                   double(s.TLOW[c]) * double(dp.w) + double(s.TLOS[c]) * double(dp.s) +
                   double(s.TLOE[c]) * double(dp.e) + double(s.TLON[c]) * double(dp.n));
  bal.fw = to_real(double(s.TLWE[c]) * double(dp.e) + double(s.TLWS[c]) * double(dp.s) +
                   double(s.TLWT[c]) * double(dp.t) + double(s.TLWB[c]) * double(dp.b) +
                   double(s.TLWN[c]) * double(dp.n) + double(s.TLWW[c]) * double(dp.w));

  // 5. Volume balances with the start-of-step pore volume and formation volume factors.
  const double vp = bal.vp, vpn = bal.vpn;
  const double bob = s.BOB[c], bwb = s.BWB[c];
  const double soold = s.SOOLD[c], swold = s.SWOLD[c];
  bal.sw =
      to_real(((double(bal.fw) + double(s.GW[c]) - double(s.QWB[c])) * k.delt + vp * swold / bwb) *
              double(pr.BW) / vpn);
  bal.so =
      to_real(((double(s.GO[c]) + double(bal.fo) - double(s.QOB[c])) * k.delt + soold * vp / bob) *
              double(pr.BO) / vpn);

  const real so_raw = bal.so, sw_raw = bal.sw;
  if (limit_saturations(bal, k, pr)) count_limit_amounts(bal, so_raw, sw_raw, pr, limits);
  s.SO[c] = bal.so;
  s.SW[c] = bal.sw;
  s.SG[c] = bal.sg;
  return bal;
}

// 7-8. The water fluxes for the microbial transport, from the block's new SW: capillary-gravity
// corrections of the water potential to each neighbour, then the water flux per unit area, the
// mean of the two face fluxes or the one inner face of a boundary block; each face flux is
// taken over the neighbour's cross-section.
inline void write_water_fluxes(Domain& s, const TableAxes& axes, const SweptBlock& b,
                               const SweepConstants& k, const FaceValues& dp, real sw) {
  const SweepCache& w = s.sweep_cache;
  const long c = b.c, sj = k.sj, sk = k.sk;
  const real rw = w.water_density[c];
  const real pc = read_pcow(s, axes, sw, c);
  const double elev = s.ELEV[c];
  auto head = [&](long n) {
    return to_real((double(s.ELEV[n]) - elev) * (double(rw) + double(w.water_density[n])) * k.grav -
                   double(pc) + double(w.pcow[n]));
  };
  FaceValues h;
  if (b.has_w) h.w = head(c - 1);
  if (b.has_e) h.e = head(c + 1);
  if (b.has_s) h.s = head(c - sj);
  if (b.has_n) h.n = head(c + sj);
  if (b.has_t) h.t = head(c - sk);
  if (b.has_b) h.b = head(c + sk);

  real vwx = 0;
  if (b.has_w)
    vwx = to_real(double(vwx) + (double(dp.w) - double(h.w)) * double(s.TLWW[c]) /
                                    double(s.DY[c - 1]) / double(s.DZ[c - 1]) / 2.0);
  if (b.has_e)
    vwx = to_real(double(vwx) - (double(dp.e) - double(h.e)) * double(s.TLWE[c]) /
                                    double(s.DY[c + 1]) / double(s.DZ[c + 1]) / 2.0);
  if (b.i == 1 || b.i == s.NX) vwx = to_real(double(vwx) * 2.0);
  real vwy = 0;
  if (b.has_s)
    vwy = to_real(double(vwy) + (double(dp.s) - double(h.s)) * double(s.TLWS[c]) /
                                    double(s.DX[c - sj]) / double(s.DZ[c - sj]) / 2.0);
  if (b.has_n)
    vwy = to_real(double(vwy) - (double(dp.n) - double(h.n)) * double(s.TLWN[c]) /
                                    double(s.DX[c + sj]) / double(s.DZ[c + sj]) / 2.0);
  if (b.j == 1 || b.j == s.NY) vwy = to_real(double(vwy) * 2.0);
  real vwz = 0;
  if (b.has_t)
    vwz = to_real(double(vwz) + (double(dp.t) - double(h.t)) * double(s.TLWT[c]) /
                                    double(s.DY[c - sk]) / double(s.DX[c - sk]) / 2.0);
  if (b.has_b)
    vwz = to_real(double(vwz) - (double(dp.b) - double(h.b)) * double(s.TLWB[c]) /
                                    double(s.DY[c + sk]) / double(s.DX[c + sk]) / 2.0);
  if (b.k == 1 || b.k == s.NZ) vwz = to_real(double(vwz) * 2.0);
  s.VWX[c] = vwx;
  s.VWY[c] = vwy;
  s.VWZ[c] = vwz;
}

// 9, 13. The listing capture: the update listing's values, with the start-of-step VP and factors
// still in place, and the compressibility line of a block-property listing step.
inline void capture_listing(Domain& s, const SweptBlock& b, const SweptProperties& pr,
                            const BlockBalance& bal) {
  SweepListing& listing = s.sweep_listing;
  SweepListing::UpdateBlock& cap = listing.blocks[listing.swept_blocks];
  ++listing.swept_blocks;
  if (!listing.update_listing && !listing.compressibility_listing) return;
  const long c = b.c;
  cap.i = b.i;
  cap.j = b.j;
  cap.k = b.k;
  if (listing.update_listing) {
    const double vp = bal.vp, vpn = bal.vpn;
    const double bob = s.BOB[c], bwb = s.BWB[c], bgb = s.BGB[c];
    const double soold = s.SOOLD[c], swold = s.SWOLD[c], sgold = s.SGOLD[c];
    const real o_new = to_real(double(bal.so) * vpn / double(pr.BO));
    const real o_old = to_real(soold * vp / bob);
    const real w_new = to_real(double(bal.sw) * vpn / double(pr.BW));
    const real w_old = to_real(vp * swold / bwb);
    const real g_new = to_real(double(bal.sg) * vpn / double(pr.BG));
    const real g_old = to_real(sgold * vp / bgb);
    cap.records[0] = {bal.pn, bal.so, s.SOOLD[c], bal.sw, s.SWOLD[c], bal.sg, s.SGOLD[c], bal.vpn};
    cap.records[1] = {s.GO[c], s.QOB[c], s.GW[c], s.QWB[c]};
    cap.records[2] = {bal.fo, bal.fw, s.DELT};
    cap.records[3] = {o_new, o_old, to_real(double(o_new) - double(o_old))};
    cap.records[4] = {w_new, w_old, to_real(double(w_new) - double(w_old))};
    cap.records[5] = {g_new, g_old, to_real(double(g_new) - double(g_old)), s.GG[c], s.QGB[c]};
  }
  if (listing.compressibility_listing)
    cap.compressibility = {pr.CR, pr.co, pr.RSO, pr.cw, pr.RSW, pr.cg};
}

// 10-12. The sums: the new pore volume and factors take the start-of-step ones' places, the
// block joins the pore-volume and fluids-in-place sums, and its total compressibility is formed
// at the new pressure (rock compressibility there too) with the new saturations.
inline void add_block_to_books(Domain& s, long c, const SweptProperties& pr,
                               const BlockBalance& bal, real& vptot) {
  vptot = to_real(double(vptot) + double(bal.vpn));
  s.VP[c] = bal.vpn;
  s.BOB[c] = pr.BO;
  s.BWB[c] = pr.BW;
  s.BGB[c] = pr.BG;
  add_block_to_sums(s, c, pr.RSO, pr.RSW);
  s.CT[c] = block_total_compressibility(s, c, pr);
}

}  // namespace

void update_saturations(Domain& s) {
  SweepListing& listing = s.sweep_listing;
  s.VPTOT = 0;
  s.SUMO = s.SUMW = s.SUMFG = s.SUMDG = 0;
  listing.swept_blocks = 0;
  listing.update_listing = s.listings.debug != 0;
  listing.compressibility_listing = s.N == s.listings.next_block_property;

  const TableAxes axes = prepare_table_axes(s);
  evaluate_sweep_properties(s, axes);

  const SweepConstants sweep = sweep_constants(s);
  const std::vector<SweptProperties>& props = s.sweep_cache.props;
  real vptot = 0;  // the pore-volume sum in a local, as the sweep constants
  LimitAmounts limits;
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j) {
      long c = s.shape.index(1, j, k);
      for (int i = 1; i <= s.NX; ++i, ++c) {
        const SweptBlock b = swept_block(s, c, i, j, k);
        const SweptProperties& pr = props[c];
        const BlockBalance bal = balance_block(s, b, sweep, pr, limits);
        write_water_fluxes(s, axes, b, sweep, bal.dp, bal.sw);
        capture_listing(s, b, pr, bal);
        add_block_to_books(s, c, pr, bal, vptot);
      }
    }
  s.VPTOT = vptot;
  s.books.sweep_oil_by_limits = limits.oil;
  s.books.sweep_water_by_limits = limits.water;
  s.books.sweep_gas_by_limits = limits.gas;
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
