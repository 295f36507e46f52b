// Assembly of the seven-point IMPES pressure equation with per-phase upstream mobilities.
#include <array>

#include "pressure/pressure.h"
#include "properties/table_lookup.h"
#include "state/sweep_lookup.h"

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

// The six faces of a block in the order of evaluation, with the arrays each one fills.
struct FaceDef {
  int di, dj, dk;
  Grid Domain::*coefficient;
  Grid Domain::*tlo;
  Grid Domain::*tlw;
};
constexpr std::array<FaceDef, kBlockFaces> kFaceDefs = {{
    {-1, 0, 0, &Domain::AW, &Domain::TLOW, &Domain::TLWW},
    {+1, 0, 0, &Domain::AE, &Domain::TLOE, &Domain::TLWE},
    {0, -1, 0, &Domain::AS, &Domain::TLOS, &Domain::TLWS},
    {0, +1, 0, &Domain::AN, &Domain::TLON, &Domain::TLWN},
    {0, 0, -1, &Domain::AT, &Domain::TLOT, &Domain::TLWT},
    {0, 0, +1, &Domain::AB, &Domain::TLOB, &Domain::TLWB},
}};

// Transmissibility of face f of block (i,j,k): the face entry at index n lies between n-1 and n.
// tx and ty are the block's lower faces in TX and TY, c its index (TZ has the blocks' shape).
real face_transmissibility(const Domain& s, int f, long c, long tx, long ty) {
  switch (f) {
    case 0:
      return s.TX.v[tx];
    case 1:
      return s.TX.v[tx + 1];
    case 2:
      return s.TY.v[ty];
    case 3:
      return s.TY.v[ty + s.TY.ni];
    case 4:
      return s.TZ[c];
    default:
      return s.TZ[c + s.shape.nij];
  }
}

// Properties at the block's own pressure and saturations. They depend on nothing but the
// block's state, so one evaluation serves the block and every face that sees it as neighbour.
// What the last saturation sweep read at this very pressure (and bubble point, where the oil is
// undersaturated) and SW, bit for bit, is taken from it.
void evaluate_face_term_properties(const Domain& s, const TableAxes& axes, long c,
                                   FaceTermProperties& b) {
  const real p = s.P[c];
  const real pb = s.PBUB[c];
  const OilTable& o = s.oil;
  const WaterTable& w = s.water;
  const GasTable& g = s.gas;
  const RockFluidTable& rf = s.rockfluid;
  const SweptProperties* const swept_o = swept_oil(s, c, p, pb);
  const SweptProperties* const swept_w = swept_water(s, c, p);
  const SweptProperties* const swept_g = swept_gas(s, c, p);
  // The look-ups work in reals; one that finds no table leaves the value the block had.
  real rso = to_real(b.RSO), muo = to_real(b.MUO);
  real rsw = to_real(b.RSW), muw = to_real(b.MUW);
  real mug = to_real(b.MUG), pcow = to_real(b.PCOW);
  real pcgo = to_real(b.PCGO), kro = to_real(b.KRO);
  real krw = to_real(b.KRW), krg = to_real(b.KRG);
  // One scan per abscissa and argument serves every column read there.
  if (swept_o) {
    rso = swept_o->RSO;
    muo = swept_o->MUO;
  } else {
    const UndersaturatedPoint at_po =
        locate_undersaturated(locate_in_table(axes.oil_p, p), pb, axes.oil_p);
    interpolate_undersaturated_at(at_po, s.RSOSLP, o.P.data(), o.RSO.data(), rso);
    interpolate_undersaturated_at(at_po, s.MUOSLP, o.P.data(), o.MUO.data(), muo);
  }
  if (swept_w) {
    rsw = swept_w->RSW;
    muw = swept_w->MUW;
  } else {
    const TablePoint at_pw = locate_in_table(axes.water_p, p);
    interpolate_at(at_pw, w.P.data(), w.RSW.data(), rsw);
    interpolate_at(at_pw, w.P.data(), w.MUW.data(), muw);
  }
  if (swept_g)
    mug = swept_g->MUG;
  else
    interpolate_at(locate_in_table(axes.gas_p, p), g.P.data(), g.MUG.data(), mug);
  if (swept_pcow(s, c, s.SW[c])) {
    pcow = s.sweep_cache.pcow[c];
    krw = s.sweep_cache.krw[c];
  } else {
    const TablePoint at_sw = locate_in_table(axes.sat_w, s.SW[c]);
    interpolate_at(at_sw, rf.SAT.data(), rf.PCOW.data(), pcow);
    interpolate_at(at_sw, rf.SAT.data(), rf.KRW.data(), krw);
  }
  // Relative permeabilities at the block's own saturations; each face picks the upstream one.
  interpolate_columns_at(locate_in_table(axes.sat_g, s.SG[c]), {rf.PCGO.data(), rf.KRG.data()},
                         {&pcgo, &krg});
  interpolate_at(locate_in_table(axes.sat_o, s.SO[c]), rf.SAT.data(), rf.KRO.data(), kro);
  b.RSO = rso;
  b.MUO = muo;
  b.RSW = rsw;
  b.MUW = muw;
  b.MUG = mug;
  b.PCOW = pcow;
  b.PCGO = pcgo;
  b.KRO = kro;
  b.KRW = krw;
  b.KRG = krg;
  b.RHOOB = to_real((double(s.RHOG) * double(rso) + double(s.RHOO)) / double(s.BOB[c]));
  // The sweep's water density used the same RSW and BW.
  if (swept_w && same_bits(s.BWB[c], swept_w->BW))
    b.RHOWB = s.sweep_cache.water_density[c];
  else
    b.RHOWB = to_real((double(s.RHOG) * double(rsw) + double(s.RHOW)) / double(s.BWB[c]));
  b.RHOGB = to_real(double(s.RHOG) / double(s.BGB[c]));
}

bool present(const Domain& s, int i, int j, int k) {
  return i >= 1 && i <= s.NX && j >= 1 && j <= s.NY && k >= 1 && k <= s.NZ;
}

// Face terms, inflow terms and neighbour coefficients of block (i,j,k), of index c.
void assemble_block(Domain& s, real grav, int i, int j, int k, long c) {
  PressureArrays& work = s.pressure_arrays;
  const FaceTermProperties& pc = work.props[c];
  const double bob = s.BOB[c], bwb = s.BWB[c], bgb = s.BGB[c];
  const long tx = s.TX.index(i, j, k), ty = s.TY.index(i, j, k);
  // Index steps to the neighbour across each face.
  const std::array<long, kBlockFaces> step = {-1,           1,          -s.shape.ni, s.shape.ni,
                                              -s.shape.nij, s.shape.nij};
  const bool capture = s.listings.debug != 0;
  MobilityCapture* cap = capture ? &work.faces[c] : nullptr;
  if (cap) *cap = MobilityCapture{};

  double go = 0, gw = 0, gg = 0;
  // Unrolled, each face's offsets, arrays and transmissibility are fixed in the code.
#pragma GCC unroll 6
  for (int f = 0; f < kBlockFaces; ++f) {
    const FaceDef& fd = kFaceDefs[f];
    const int ni = i + fd.di, nj = j + fd.dj, nk = k + fd.dk;
    real tlo = 0, tlw = 0, a = 0;
    // A face on the grid boundary couples to nothing, whatever its transmissibility holds.
    if (present(s, ni, nj, nk)) {
      const long n = c + step[f];
      const FaceTermProperties& pn = work.props[n];
      const real gamma = to_real(-(double(s.ELEV[n]) - double(s.ELEV[c])) * double(grav));
      const real ho = to_real((double(pn.RHOOB) + double(pc.RHOOB)) * double(gamma));
      const real hw = to_real((double(pn.RHOWB) + double(pc.RHOWB)) * double(gamma) +
                              double(pc.PCOW) - double(pn.PCOW));
      const real hg = to_real((double(pn.RHOGB) + double(pc.RHOGB)) * double(gamma) +
                              double(pn.PCGO) - double(pc.PCGO));
      const real dp = to_real(double(s.P[n]) - double(s.P[c]));
      const real dphio = to_real(double(dp) + double(ho));
      const real dphiw = to_real(double(dp) + double(hw));
      const real dphig = to_real(double(dp) + double(hg));
      // Upstream per phase; a zero potential difference takes the neighbour.
      const double kro = dphio >= 0 ? pn.KRO : pc.KRO;
      const double krw = dphiw >= 0 ? pn.KRW : pc.KRW;
      const double krg = dphig >= 0 ? pn.KRG : pc.KRG;
      const double bobn = s.BOB[n], bwbn = s.BWB[n], bgbn = s.BGB[n];
      const real lamo = to_real(kro * 4.0 / ((bobn + bob) * (double(pc.MUO) + double(pn.MUO))));
      const real lamw = to_real(krw * 4.0 / ((bwbn + bwb) * (double(pn.MUW) + double(pc.MUW))));
      const real lamg = to_real(krg * 4.0 / ((bgbn + bgb) * (double(pc.MUG) + double(pn.MUG))));
      const double t = face_transmissibility(s, f, c, tx, ty);
      tlo = to_real(t * double(lamo));
      tlw = to_real(t * double(lamw));
      const real tlg = to_real(t * double(lamg));
      const real rsof = to_real((double(pc.RSO) + double(pn.RSO)) * 0.5);
      const real rswf = to_real((double(pc.RSW) + double(pn.RSW)) * 0.5);
      go += double(tlo) * double(ho);
      gw += double(tlw) * double(hw);
      gg += double(tlg) * double(hg) + double(rsof) * double(tlo) * double(ho) +
            double(rswf) * double(tlw) * double(hw);
      a = to_real(double(tlw) * (((double(pn.RSW) - double(pc.RSW)) * bgb) * 0.5 + bwb) +
                  double(tlo) * (((double(pn.RSO) - double(pc.RSO)) * bgb) * 0.5 + bob) +
                  double(tlg) * bgb);
      if (cap) {
        cap->lamo[f] = lamo;
        cap->lamw[f] = lamw;
        cap->lamg[f] = lamg;
        cap->tlo[f] = tlo;
        cap->tlw[f] = tlw;
        cap->tlg[f] = tlg;
      }
    }
    (s.*fd.coefficient)[c] = a;
    (s.*fd.tlo)[c] = tlo;
    (s.*fd.tlw)[c] = tlw;
  }
  s.GO[c] = to_real(go);
  s.GW[c] = to_real(gw);
  s.GG[c] = to_real(gg);
  s.RHSQ[c] = to_real((bob - bgb * double(pc.RSO)) * (double(s.QOB[c]) - double(s.GO[c])) +
                      (bwb - bgb * double(pc.RSW)) * (double(s.QWB[c]) - double(s.GW[c])) +
                      bgb * (double(s.QGB[c]) - double(s.GG[c])));
}

}  // namespace

void assemble_pressure_equation(Domain& s, real rdelt, real grav) {
  const TableAxes axes = prepare_table_axes(s);
  // Each x line's blocks lie at consecutive indices from the line's first.
  const BlockShape sh = s.shape;
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j) {
      const long c0 = sh.index(1, j, k);
      for (long c = c0; c < c0 + s.NX; ++c)
        evaluate_face_term_properties(s, axes, c, s.pressure_arrays.props[c]);
    }

  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j) {
      long c = sh.index(1, j, k);
      for (int i = 1; i <= s.NX; ++i, ++c) assemble_block(s, grav, i, j, k, c);
    }

  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j) {
      const long c0 = sh.index(1, j, k);
      for (long c = c0; c < c0 + s.NX; ++c) {
        const real asum = to_real(double(s.AS[c]) + double(s.AN[c]) + double(s.AT[c]) +
                                  double(s.AW[c]) + double(s.AE[c]) + double(s.AB[c]));
        const real acc = to_real(double(s.CT[c]) * double(s.VP[c]) * double(rdelt));
        s.E[c] = to_real(-double(asum) - double(acc));
        // P still holds the start-of-step pressures here.
        s.B[c] = to_real(double(s.RHSQ[c]) - double(s.P[c]) * double(acc));
      }
    }
}

}  // namespace quelm::inline QUELM_PRECISION_NS
