// Well source terms: completion mobilities, allocation of specified rates among completions,
// explicit and implicit pressure-specified wells. Rates are stock-tank ft3/day for oil and
// water, SCF/day for gas; production positive.
#include "properties/table_lookup.h"
#include "state/sweep_lookup.h"
#include "state/well_types.h"
#include "wells/wells.h"

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

constexpr double kFt3PerBbl = double(real(5.615));

// Formation volume factors and solution ratios of block (i,j,k) at pressure p. The look-ups may
// leave a value untouched (pressure beyond the tables); it then keeps what it held. What the
// last saturation sweep read at this very pressure (and bubble point) is taken from it.
struct BlockPvt {
  real BO = 0, RSO = 0, BW = 0, BG = 0, RSW = 0;
  void evaluate(const Domain& s, int i, int j, int k, real pbub, real p) {
    const long c = s.shape.index(i, j, k);
    if (const SweptProperties* swept = swept_oil(s, c, p, pbub)) {
      BO = swept->BO;
      RSO = swept->RSO;
    } else {
      interpolate_undersaturated(pbub, s.BOSLP, s.oil.P.data(), s.oil.BO.data(), s.oil.n, p, BO);
      interpolate_undersaturated(pbub, s.RSOSLP, s.oil.P.data(), s.oil.RSO.data(), s.oil.n, p, RSO);
    }
    if (const SweptProperties* swept = swept_water(s, c, p)) {
      BW = swept->BW;
      RSW = swept->RSW;
    } else {
      interpolate_table(s.water.P.data(), s.water.BW.data(), s.water.n, p, BW);
      interpolate_table(s.water.P.data(), s.water.RSW.data(), s.water.n, p, RSW);
    }
    if (const SweptProperties* swept = swept_gas(s, c, p))
      BG = swept->BG;
    else
      interpolate_table(s.gas.P.data(), s.gas.BG.data(), s.gas.n, p, BG);
  }
};

// Phase mobilities kr/mu of the completion block at its current pressure and saturations (the
// viscosities and KRW from the last saturation sweep where it read them at these arguments).
struct Mobility {
  real muo = 0, muw = 0, mug = 0, kro = 0, krw = 0, krg = 0;
  void evaluate(Domain& s, int w, int i, int j, int k) {
    const real p = s.P(i, j, k), pbub = s.PBUB(i, j, k);
    const long c = s.shape.index(i, j, k);
    if (const SweptProperties* swept = swept_oil(s, c, p, pbub))
      muo = swept->MUO;
    else
      interpolate_undersaturated(pbub, s.MUOSLP, s.oil.P.data(), s.oil.MUO.data(), s.oil.n, p, muo);
    if (const SweptProperties* swept = swept_water(s, c, p))
      muw = swept->MUW;
    else
      interpolate_table(s.water.P.data(), s.water.MUW.data(), s.water.n, p, muw);
    if (const SweptProperties* swept = swept_gas(s, c, p))
      mug = swept->MUG;
    else
      interpolate_table(s.gas.P.data(), s.gas.MUG.data(), s.gas.n, p, mug);
    const RockFluidTable& rf = s.rockfluid;
    interpolate_table(rf.SAT.data(), rf.KRO.data(), rf.n, s.SO(i, j, k), kro);
    if (swept_pcow(s, c, s.SW[c]))
      krw = s.sweep_cache.krw[c];
    else
      interpolate_table(rf.SAT.data(), rf.KRW.data(), rf.n, s.SW(i, j, k), krw);
    interpolate_table(rf.SAT.data(), rf.KRG.data(), rf.n, s.SG(i, j, k), krg);
    s.LAMW(w, k) = to_real(double(krw) / double(muw));
    s.LAMO(w, k) = to_real(double(kro) / double(muo));
    s.LAMG(w, k) = to_real(double(krg) / double(mug));
  }
};

// The gas term of a water injector's block: the injected brine brings the gas dissolved in it
// (RSW at the block's pressure), so that the gas books and the pressure equation see the same
// water as the saturation update, which puts it in place with that gas. Without this term the
// pressure equation would weight the injected water by BW - RSW BG and leave room for free gas
// that has no source. Water that leaves through the well (a rate of the wrong sign) takes its
// gas with it; brine without dissolved gas leaves the term at the microbial gas alone.
real dissolved_gas_of_injected_water(real qwb, real rsw, double qgmic) {
  return to_real(double(qwb) * double(rsw) + qgmic);
}

// Rates of an explicit pressure-specified well from the start-of-step block pressure. Implicit
// codes act after assembly; a code outside the table gets no rates.
void explicit_well_rates(Domain& s, const WellTypeRow* type, int w, int i, int j, int k,
                         const BlockPvt& pvt) {
  if (type == nullptr || type->control != WellControl::pressure || type->implicit) return;
  const double lamo = double(s.LAMO(w, k)), lamw = double(s.LAMW(w, k)),
               lamg = double(s.LAMG(w, k));
  const double pid = double(s.PID(w, k)), kfac = double(s.KFAC(i, j, k));
  const double p = double(s.P(i, j, k)), bhfp = double(s.BHFP(w, k));
  const double qgmic = double(s.QGMIC(i, j, k));
  switch (type->service) {
    case WellService::producer: {
      if (lamo != 0.0) {
        real qob = to_real(lamo * pid * kFt3PerBbl / kfac * (p - bhfp) / double(pvt.BO));
        if (bhfp >= p) qob = 0;
        s.QOB(i, j, k) = qob;
        // Water and gas follow the oil rate in the ratio of the phase mobilities.
        const real qwb = to_real(double(qob) * lamw * double(pvt.BO) / (lamo * double(pvt.BW)));
        s.QWB(i, j, k) = qwb;
        s.QGB(i, j, k) = to_real(
            (lamg * double(pvt.BO) / (lamo * double(pvt.BG)) + double(pvt.RSO)) * double(qob) +
            double(qwb) * double(pvt.RSW) + qgmic);
      } else {
        // No mobile oil (SO at residual): the ratio form is 0/0, so water and gas are taken
        // from their own mobilities.
        real qwb = 0;
        double qg = 0.0;
        if (bhfp < p) {
          qwb = to_real(lamw * pid * kFt3PerBbl / kfac * (p - bhfp) / double(pvt.BW));
          qg = lamg * pid * kFt3PerBbl / kfac * (p - bhfp) / double(pvt.BG) +
               double(qwb) * double(pvt.RSW);
        }
        s.QOB(i, j, k) = 0;
        s.QWB(i, j, k) = qwb;
        s.QGB(i, j, k) = to_real(qg + qgmic);
      }
      break;
    }
    case WellService::water_injector: {
      real qwb =
          to_real((lamo + lamw + lamg) * pid / kfac * (p - bhfp) * kFt3PerBbl / double(pvt.BW));
      if (!(bhfp > p)) qwb = 0;
      s.QWB(i, j, k) = qwb;
      s.QGB(i, j, k) = dissolved_gas_of_injected_water(qwb, pvt.RSW, qgmic);
      break;
    }
    case WellService::gas_injector: {
      double qg = (lamo + lamw + lamg) * pid / kfac * (p - bhfp) * kFt3PerBbl / double(pvt.BG);
      if (!(bhfp > p)) qg = 0.0;
      s.QGB(i, j, k) = to_real(qg + qgmic);
      break;
    }
  }
}

// Second pass of a rate-specified well: the bottom-hole pressure that delivers the specified
// rate, and the rate of every completion at that pressure (gravity-corrected per layer). A
// positive code outside the table only has the gravity head added to its BHFPC.
void allocate_specified_rate(Domain& s, const WellTypeRow* type, int w, real sa, real sb) {
  const int i = s.IW(w), j = s.JW(w), ktop = s.KTOP(w);
  const int kbot = ktop + s.NLAY(w) - 1;
  if (type != nullptr && !(sa > 0)) {
    // No completion can take a share (all plugged, or no mobile phase): nothing flows.
    for (int k = ktop; k <= kbot; ++k) {
      s.QOB(i, j, k) = 0;
      s.QWB(i, j, k) = 0;
      s.QGB(i, j, k) = s.QGMIC(i, j, k);
    }
    return;
  }
  const bool smooth = s.NREPEAT > 0 && s.NEWWELLS == 0;
  BlockPvt pvt;
  for (int k = ktop; k <= kbot; ++k) {
    if (type != nullptr) {
      switch (type->service) {
        case WellService::producer:
          s.BHFPC(w, ktop) =
              to_real((double(sb) - double(s.QTSP(w) != 0 ? s.QTSP(w) : s.QOSP(w))) / double(sa));
          break;
        case WellService::water_injector:
          s.BHFPC(w, ktop) = to_real((double(sb) - double(s.QWSP(w))) / double(sa));
          break;
        case WellService::gas_injector:
          s.BHFPC(w, ktop) =
              to_real((double(sb) - double(s.QGSP(w)) * 1000.0 / kFt3PerBbl) / double(sa));
          break;
      }
    }
    s.BHFPC(w, k) = to_real(double(s.BHFPC(w, ktop)) + double(s.GHEAD(w, k)));
    if (type == nullptr) continue;
    // No productivity threshold here: a completion left out of the sums still flows.
    const real dq = to_real((double(s.P(i, j, k)) - double(s.BHFPC(w, k))) * double(s.PID(w, k)) *
                            kFt3PerBbl / double(s.KFAC(i, j, k)));
    pvt.evaluate(s, i, j, k, s.PBUB(i, j, k), s.POLD(i, j, k));
    const double qgmic = double(s.QGMIC(i, j, k));
    const double tmob = double(s.TMOB(w, k));
    switch (type->service) {
      case WellService::producer: {
        const real qob = to_real(double(s.LAMO(w, k)) / double(pvt.BO) * double(dq));
        const real qwb = to_real(double(s.LAMW(w, k)) / double(pvt.BW) * double(dq));
        s.QOB(i, j, k) = qob;
        s.QWB(i, j, k) = qwb;
        s.QGB(i, j, k) = to_real(double(qob) * double(pvt.RSO) + double(qwb) * double(pvt.RSW) +
                                 double(s.LAMG(w, k)) / double(pvt.BG) * double(dq) + qgmic);
        if (smooth) {
          s.QOB(i, j, k) = to_real((double(s.QOB(i, j, k)) + double(s.QOBP(i, j, k))) / 2.0);
          s.QWB(i, j, k) = to_real((double(s.QWB(i, j, k)) + double(s.QWBP(i, j, k))) / 2.0);
          s.QGB(i, j, k) = to_real((double(s.QGB(i, j, k)) + double(s.QGBP(i, j, k))) / 2.0);
        }
        break;
      }
      case WellService::water_injector:
        s.QWB(i, j, k) = to_real(tmob * double(dq) / double(pvt.BW));
        if (smooth)
          s.QWB(i, j, k) = to_real((double(s.QWB(i, j, k)) + double(s.QWBP(i, j, k))) / 2.0);
        s.QGB(i, j, k) = dissolved_gas_of_injected_water(s.QWB(i, j, k), pvt.RSW, qgmic);
        break;
      case WellService::gas_injector:
        s.QGB(i, j, k) = to_real(tmob * double(dq) / double(pvt.BG) + qgmic);
        if (smooth)
          s.QGB(i, j, k) = to_real((double(s.QGB(i, j, k)) + double(s.QGBP(i, j, k))) / 2.0);
        break;
    }
  }
}

// The density of the fluid in the wellbore of a rate-specified well, for its gravity head.
real wellbore_density(const Domain& s, WellService service) {
  switch (service) {
    case WellService::producer:
      return s.RHOO;
    case WellService::water_injector:
      return s.RHOW;
    case WellService::gas_injector:
      return s.RHOG;
  }
  return s.RHOO;
}

// A rate injector that no completion can take a share of: when clogging has brought every
// completion of productivity below the negligible one, the event is noted (once per well of a
// block) for the driver to tell.
void note_clogged_injector(Domain& s, const WellTypeRow* type, int w) {
  CloggedInjector& noted = s.clogged_injectors[w - 1];
  const int i = s.IW(w), j = s.JW(w), ktop = s.KTOP(w);
  if (noted.step != 0 && noted.iw == i && noted.jw == j) return;
  const real rate = type->service == WellService::water_injector ? s.QWSP(w) : s.QGSP(w);
  if (rate == 0) return;  // shut in: nothing to stop
  real kfac = 0;
  for (int k = ktop; k <= ktop + s.NLAY(w) - 1; ++k) {
    if (to_real(double(s.PID(w, k)) / double(s.KFAC(i, j, k))) > kNegligibleProductivity)
      return;  // it has productivity; what stops it is the mobility
    if (s.PID(w, k) > kNegligibleProductivity && (kfac == 0 || s.KFAC(i, j, k) < kfac))
      kfac = s.KFAC(i, j, k);
  }
  if (kfac == 0) return;  // never had productivity: the deck check says so
  noted = {s.N, i, j, s.TIME, kfac};
}

}  // namespace

void compute_well_terms(Domain& s) {
  Mobility mob;
  BlockPvt pvt;
  real density = 0;  // a code outside the table keeps the density of the previous well
  for (int w = 1; w <= s.NVW; ++w) {
    const int code = s.WTYPE(w);
    const WellTypeRow* type = find_well_type(code);
    const int i = s.IW(w), j = s.JW(w), ktop = s.KTOP(w);
    const int kbot = ktop + s.NLAY(w) - 1;
    real sa = 0, sb = 0, elevtop = 0;
    if (type != nullptr && type->control == WellControl::rate)
      density = wellbore_density(s, type->service);
    for (int k = ktop; k <= kbot; ++k) {
      s.BHFPC(w, k) = -1;
      mob.evaluate(s, w, i, j, k);
      pvt.evaluate(s, i, j, k, s.PBUB(i, j, k), s.P(i, j, k));
      if (!takes_rate_sums(code)) {
        explicit_well_rates(s, type, w, i, j, k, pvt);
        continue;
      }
      if (k == ktop) elevtop = s.ELEV(i, j, k);
      s.BHFPC(w, k) = 0;
      const real pie = to_real(double(s.PID(w, k)) / double(s.KFAC(i, j, k)));
      // A completion of negligible productivity takes no part in the allocation sums; its
      // TMOB and GHEAD keep their last values.
      if (!(pie > kNegligibleProductivity)) continue;
      const double lamo = double(s.LAMO(w, k)), lamw = double(s.LAMW(w, k)),
                   lamg = double(s.LAMG(w, k));
      if (type != nullptr && type->type == WellType::rate_producer && s.QTSP(w) == 0)
        s.TMOB(w, k) = to_real(lamo / double(pvt.BO));
      else
        s.TMOB(w, k) =
            to_real(lamg / double(pvt.BG) + lamw / double(pvt.BW) + lamo / double(pvt.BO));
      s.GHEAD(w, k) =
          to_real((double(s.ELEV(i, j, k)) - double(elevtop)) * double(density) / 144.0);
      const double tmob = double(s.TMOB(w, k));
      sa = to_real(double(sa) + tmob * double(pie));
      sb =
          to_real(double(sb) + (double(s.P(i, j, k)) - double(s.GHEAD(w, k))) * tmob * double(pie));
    }
    if (type != nullptr && type->control == WellControl::rate && type->injector() && !(sa > 0))
      note_clogged_injector(s, type, w);
    if (takes_rate_allocation(code)) allocate_specified_rate(s, type, w, sa, sb);
  }
}

void add_implicit_well_terms(Domain& s) {
  BlockPvt pvt;
  for (int w = 1; w <= s.NVW; ++w) {
    if (!takes_implicit_terms(s.WTYPE(w))) continue;
    const int i = s.IW(w), j = s.JW(w), ktop = s.KTOP(w);
    for (int k = ktop; k <= ktop + s.NLAY(w) - 1; ++k) {
      const real pis = to_real(double(s.PID(w, k)) * kFt3PerBbl / double(s.KFAC(i, j, k)));
      pvt.evaluate(s, i, j, k, s.PBUB(i, j, k), s.POLD(i, j, k));
      // The oil and water through the well take their dissolved gas with them (the well's gas
      // rate carries RSO and RSW times their rates): each phase's term is its volume at the
      // block, (B - RS BG) for the liquid and RS BG for the gas in it, so that the pressure
      // equation makes no room for free gas that the well has produced or brought in.
      const double bg = pvt.BG;
      const double lamo_pis = double(s.LAMO(w, k)) * double(pis) / double(pvt.BO);
      const double lamw_pis = double(s.LAMW(w, k)) * double(pis) / double(pvt.BW);
      const real to = to_real((double(pvt.BO) - double(pvt.RSO) * bg) * double(s.LAMO(w, k)) *
                                  double(pis) / double(pvt.BO) +
                              double(pvt.RSO) * bg * lamo_pis);
      const real tw = to_real((double(pvt.BW) - double(pvt.RSW) * bg) * double(s.LAMW(w, k)) *
                                  double(pis) / double(pvt.BW) +
                              double(pvt.RSW) * bg * lamw_pis);
      const real tg = to_real(double(s.LAMG(w, k)) * double(pis));
      const real t = to_real(double(tg) + double(tw) + double(to));
      s.B(i, j, k) = to_real(double(s.B(i, j, k)) - double(t) * double(s.BHFP(w, k)));
      s.E(i, j, k) = to_real(double(s.E(i, j, k)) - double(t));
    }
  }
}

void compute_implicit_well_rates(Domain& s) {
  real rso_old = 0, rso_new = 0, rsw_old = 0, rsw_new = 0;
  for (int w = 1; w <= s.NVW; ++w) {
    const int code = s.WTYPE(w);
    if (!takes_implicit_terms(code)) continue;
    const WellService service = implicit_service(code);
    const int i = s.IW(w), j = s.JW(w), ktop = s.KTOP(w);
    for (int k = ktop; k <= ktop + s.NLAY(w) - 1; ++k) {
      const real pold = s.POLD(i, j, k), p = s.P(i, j, k), pbub = s.PBUB(i, j, k);
      const OilTable& oil = s.oil;
      const WaterTable& water = s.water;
      interpolate_undersaturated(pbub, s.RSOSLP, oil.P.data(), oil.RSO.data(), oil.n, pold,
                                 rso_old);
      interpolate_undersaturated(pbub, s.RSOSLP, oil.P.data(), oil.RSO.data(), oil.n, p, rso_new);
      const real rsoav = to_real((double(rso_new) + double(rso_old)) * 0.5);
      interpolate_table(water.P.data(), water.RSW.data(), water.n, pold, rsw_old);
      interpolate_table(water.P.data(), water.RSW.data(), water.n, p, rsw_new);
      const real rswav = to_real((double(rsw_new) + double(rsw_old)) * 0.5);
      const real dq = to_real((double(p) - double(s.BHFP(w, k))) * double(s.PID(w, k)) *
                              kFt3PerBbl / double(s.KFAC(i, j, k)));
      const double lamo = double(s.LAMO(w, k)), lamw = double(s.LAMW(w, k)),
                   lamg = double(s.LAMG(w, k));
      const double bob = double(s.BOB(i, j, k)), bwb = double(s.BWB(i, j, k)),
                   bgb = double(s.BGB(i, j, k));
      const double qgmic = double(s.QGMIC(i, j, k));
      if (service == WellService::gas_injector) {
        s.QGB(i, j, k) = to_real(double(dq) * ((lamo + lamw + lamg) / bgb) + qgmic);
      } else if (service == WellService::water_injector) {
        s.QWB(i, j, k) = to_real((lamo + lamw + lamg) / bwb * double(dq));
        s.QGB(i, j, k) = dissolved_gas_of_injected_water(s.QWB(i, j, k), rswav, qgmic);
      } else {
        // Oil is not injected back; water and gas follow the drawdown with its sign.
        const real qwb = to_real(lamw / bwb * double(dq));
        real qob = to_real(lamo / bob * double(dq));
        if (!(dq > 0)) qob = 0;
        s.QWB(i, j, k) = qwb;
        s.QOB(i, j, k) = qob;
        s.QGB(i, j, k) = to_real(lamg / bgb * double(dq) + double(qob) * double(rsoav) +
                                 double(qwb) * double(rswav) + qgmic);
      }
    }
  }
}

}  // namespace quelm::inline QUELM_PRECISION_NS
