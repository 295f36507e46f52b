// The books of the run: pore volumes and block fluid properties, the initial fluids in place,
// the fluids in place after each step, the production and injection totals, rates, ratios,
// pore-volume weighted pressure and the oil, water and gas material balances.
#include "flow/fluid_books.h"

#include "properties/table_lookup.h"
#include "state/report_formats.h"

namespace quelm::inline QUELM_PRECISION_NS {

// Builds the table axes anew on each call, which suits single blocks; a sweep over the grid
// prepares them once and calls the overload below. Unlike that overload, it also fills CT.
void evaluate_block_properties(const Domain& s, int i, int j, int k, real p, SweptProperties& out) {
  const long c = s.shape.index(i, j, k);
  evaluate_block_properties(s, prepare_table_axes(s), c, p, out);
  // Needs the compressibilities the call above has just put in out, and weights them with the
  // saturations now in s, so SO, SW and SG must be current.
  out.CT = block_total_compressibility(s, c, out);
}

// Leaves out.CT untouched. The saturation sweep forms it later, once the block has its new
// saturations.
void evaluate_block_properties(const Domain& s, const TableAxes& axes, long c, real p,
                               SweptProperties& out) {
  const OilTable& o = s.oil;
  const WaterTable& w = s.water;
  const GasTable& g = s.gas;
  const real pb = s.PBUB[c];
  out.p = p;
  out.pb = pb;
  // One scan per table at p serves all of its columns (the viscosities are read for the next
  // pressure equation).
  const TablePoint at_o = locate_in_table(axes.oil_p, p);
  const UndersaturatedPoint at_ou = locate_undersaturated(at_o, pb, axes.oil_p);
  // When the water table shares the oil table's pressure column, the point already found is reused
  // instead of scanning again; the gas table gets the same treatment.
  const TablePoint at_w = axes.water_p_is_oil_p ? at_o : locate_in_table(axes.water_p, p);
  const TablePoint at_g = axes.gas_p_is_oil_p ? at_o : locate_in_table(axes.gas_p, p);
  real dbodp = 0, drsodp = 0, dbwdp = 0, drswdp = 0, dbgdp = 0;
  if (!at_ou.above) {
    // Saturated oil: every oil column is the plain table at p.
    interpolate_columns_at(
        at_o, {o.RSO.data(), o.BO.data(), o.MUO.data(), o.DBODP.data(), o.DRSODP.data()},
        {&out.RSO, &out.BO, &out.MUO, &dbodp, &drsodp});
  } else {
    interpolate_undersaturated_at(at_ou, s.RSOSLP, o.P.data(), o.RSO.data(), out.RSO);
    interpolate_undersaturated_at(at_ou, s.BOSLP, o.P.data(), o.BO.data(), out.BO);
    interpolate_undersaturated_at(at_ou, s.MUOSLP, o.P.data(), o.MUO.data(), out.MUO);
    // The slope columns are read only if the constant slopes below will not replace them. The test
    // repeats the later one, so exactly one of the two supplies dbodp and drsodp on this branch.
    if (!(pb < p))
      interpolate_columns_at(at_o, {o.DBODP.data(), o.DRSODP.data()}, {&dbodp, &drsodp});
  }
  interpolate_columns_at(at_w,
                         {w.RSW.data(), w.BW.data(), w.DBWDP.data(), w.DRSWDP.data(), w.MUW.data()},
                         {&out.RSW, &out.BW, &dbwdp, &drswdp, &out.MUW});
  interpolate_columns_at(at_g, {g.BG.data(), g.DBGDP.data(), g.CR.data(), g.MUG.data()},
                         {&out.BG, &dbgdp, &out.CR, &out.MUG});
  // Undersaturated oil follows the straight lines above the bubble point.
  if (pb < p) {
    dbodp = s.BOSLP;
    drsodp = s.RSOSLP;
  }
  // Oil shrinkage is offset by the gas that goes into solution. With DBODP 0.0001, DRSODP 0.5, BG
  // 0.001 and BO 1.25, co is -(0.0001 - 0.0005) / 1.25 = 0.00032. BG must already be interpolated.
  out.co = to_real(-(double(dbodp) - double(out.BG) * double(drsodp)) / double(out.BO));
  out.cw = to_real(-(double(dbwdp) - double(out.BG) * double(drswdp)) / double(out.BW));
  out.cg = to_real(-double(dbgdp) / double(out.BG));
}

// Must run once only: VP holds porosity storage on entry and pore volume on return, so a second
// pass would multiply by the block volume again. Both the current and the start-of-step
// saturations must hold the initial state, since the running sums read the former and the layer
// volumes the latter.
void compute_initial_fluids_in_place(Domain& s) {
  s.SUMO = s.SUMW = s.SUMFG = s.SUMDG = 0;
  s.VPTOT = 0;
  const double cbbl = s.CBBL;
  // Float literals widened to double keep their single-precision rounding; plain double constants
  // would change the last digits of the layer volumes.
  const double e6 = double(1.0E-6f), e9 = double(1.0E-9f);
  for (int k = 1; k <= s.NZ; ++k) {
    for (int c = 1; c <= 4; ++c) s.FIPL(k, c) = 0;
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) {
        // The porosity storage becomes the pore volume.
        real& vp = s.VP(i, j, k);
        vp = to_real(double(s.DY(i, j, k)) * double(s.DZ(i, j, k)) * double(s.DX(i, j, k)) *
                     double(vp));
        s.VPTOT = to_real(double(s.VPTOT) + double(vp));
        SweptProperties pr;
        evaluate_block_properties(s, i, j, k, s.P(i, j, k), pr);
        s.BOB(i, j, k) = pr.BO;
        s.BWB(i, j, k) = pr.BW;
        s.BGB(i, j, k) = pr.BG;
        // Divides by the BOB, BWB and BGB stored just above, so it cannot move ahead of them.
        add_block_to_sums(s, s.shape.index(i, j, k), pr.RSO, pr.RSW);
        s.CT(i, j, k) = pr.CT;

        const double so = s.SOOLD(i, j, k), sw = s.SWOLD(i, j, k), sg = s.SGOLD(i, j, k);
        const double v = vp;
        const double bob = s.BOB(i, j, k), bwb = s.BWB(i, j, k), bgb = s.BGB(i, j, k);
        s.FIPL(k, 1) = to_real(double(s.FIPL(k, 1)) + so * v * cbbl * e6 / bob);
        s.FIPL(k, 2) = to_real(double(s.FIPL(k, 2)) + v * sw * cbbl * e6 / bwb);
        // Solution gas is the oil's and the water's stock-tank volume, each times its own solution
        // ratio. There is no CBBL here because the ratios apply to cubic feet, not barrels.
        s.FIPL(k, 3) =
            to_real(double(s.FIPL(k, 3)) +
                    (so * v * double(pr.RSO) / bob + v * sw * double(pr.RSW) / bwb) * e9);
        s.FIPL(k, 4) = to_real(double(s.FIPL(k, 4)) + sg * v * e9 / bgb);
      }
  }
  s.OIPI = s.WIPI = s.SGIPI = s.FGIPI = 0;
  for (int k = 1; k <= s.NZ; ++k) {
    s.OIPI = to_real(double(s.OIPI) + double(s.FIPL(k, 1)));
    s.WIPI = to_real(double(s.WIPI) + double(s.FIPL(k, 2)));
    s.SGIPI = to_real(double(s.SGIPI) + double(s.FIPL(k, 3)));
    s.FGIPI = to_real(double(s.FGIPI) + double(s.FIPL(k, 4)));
  }
  update_fluids_in_place(s);
  // The call above moved the values from before initialization into the previous-step fields.
  // Overwriting them makes previous and present volumes agree until a step is taken.
  s.OIP0 = s.OIP;
  s.WIP0 = s.WIP;
  s.GIP0 = s.GIP;
}

void write_initial_fluids_in_place(const Domain& s, recordio::OutputUnit& report) {
  for (int k = 1; k <= s.NZ; ++k) {
    // The lines of a layer's blocks come before its fluid-volume block.
    if (s.listings.block_property_interval != 0)
      for (int j = 1; j <= s.NY; ++j)
        for (int i = 1; i <= s.NX; ++i) write_block_property_line(s, i, j, k, report);
    // clang-format off
    report.write(QFMT("(/,1X,'LAYER',I3,' INITIAL FLUID VOLUMES:',/,10X,'OIL IN PLACE (MILLION STB)',T60,F10.4,/,10X,'WATER IN PLACE (MILLION STB)',T60,F10.4,/,10X,'SOLUTION GAS IN PLACE (BILLION SCF)',T60,F10.4,/,10X,'FREE GAS IN PLACE (BILLION SCF)',T60,F10.4,/)"),
                 k, s.FIPL(k, 1), s.FIPL(k, 2), s.FIPL(k, 3), s.FIPL(k, 4));
  }
  report.write(QFMT("(/,1X,'TOTAL INITIAL FLUID VOLUMES IN RESERVOIR:',/,10X,'OIL IN PLACE (MILLION STB)',T60,F10.4,/,10X,'WATER IN PLACE (MILLION STB)',T60,F10.4,/,10X,'SOLUTION GAS IN PLACE (BILLION SCF)',T60,F10.4,/,10X,'FREE GAS IN PLACE (BILLION SCF)',T60,F10.4,/)"),
               s.OIPI, s.WIPI, s.SGIPI, s.FGIPI);
  // clang-format on
}

// Call once per step, after the sums are complete. The present volumes move to OIP0, WIP0 and GIP0
// before being replaced; a second call on the same sums would lose the previous step's volumes,
// which the material balances need.
void update_fluids_in_place(Domain& s) {
  s.OIP0 = s.OIP;
  s.WIP0 = s.WIP;
  s.GIP0 = s.GIP;
  s.OIP = to_real(double(s.SUMO) * double(s.CBBL));
  s.WIP = to_real(double(s.SUMW) * double(s.CBBL));
  s.FGIP = to_real(double(s.SUMFG) * double(real(0.001)));
  s.DGIP = to_real(double(s.SUMDG) * double(real(0.001)));
  s.GIP = to_real(double(s.DGIP) + double(s.FGIP));
}

// Expects update_fluids_in_place to have run for this step, and deltlast to be nonzero because the
// rates divide by it.
void accumulate_step_totals(Domain& s, real deltlast, real cbbl) {
  const real d = deltlast;
  // Turns oil and water rates in stock-tank cubic feet into barrels over the step; gas uses the
  // step length alone.
  const real fd = to_real(double(cbbl) * double(d));
  // The sums run in locals (each rounded as it is stored) and are stored once.
  real pavgprev = 0, pavg = 0, dnp = 0, dwp = 0, dgp = 0, dwi = 0, dgi = 0;
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j) {
      const long c0 = s.shape.index(1, j, k);  // the x line's blocks follow one another
      for (long c = c0; c < c0 + s.NX; ++c) {
        const double vp = s.VP[c];
        pavgprev = to_real(double(pavgprev) + double(s.POLD[c]) * vp);
        pavg = to_real(double(pavg) + vp * double(s.P[c]));
        const double qob = s.QOB[c], qwb = s.QWB[c], qgb = s.QGB[c];
        dnp = to_real(double(dnp) + qob * double(fd));
        // The sign of the rate separates production from injection. A rate of -100 over a step of
        // 2 adds 200 times cbbl to dwi, which is therefore positive, unlike dgi.
        if (qwb > 0) dwp = to_real(double(dwp) + qwb * double(fd));
        if (qwb < 0) dwi = to_real(double(dwi) - qwb * double(fd));
        if (qgb > 0) dgp = to_real(double(dgp) + qgb * double(d));
        // A negative gas term is injection or microbial gas generation; kept negative.
        if (qgb < 0) dgi = to_real(double(dgi) + qgb * double(d));
      }
    }
  s.PAVGPREV = pavgprev;
  s.PAVG = pavg;
  s.DNP = dnp;
  s.DWP = dwp;
  s.DGP = dgp;
  s.DWI = dwi;
  s.DGI = dgi;
  const double milli = double(real(0.001));
  s.CUMO = to_real(double(s.CUMO) + double(s.DNP));
  s.CUMW = to_real(double(s.CUMW) + double(s.DWP));
  // Takes DGP before it is scaled to thousands below; in the other order the factor would be
  // applied twice. CUMGI and DGI follow the same rule.
  s.CUMG = to_real(double(s.CUMG) + double(s.DGP) * milli);
  s.CUMWI = to_real(double(s.CUMWI) + double(s.DWI));
  s.PVINJ = to_real(double(s.CUMWI) * double(real(5.615)) / double(s.PVTOT));
  s.CUMGI = to_real(double(s.CUMGI) + double(s.DGI) * milli);
  s.DGP = to_real(double(s.DGP) * milli);
  s.DGI = to_real(double(s.DGI) * milli);

  const real r = to_real(1.0 / double(d));
  s.QORATE = to_real(double(s.DNP) * double(r));
  s.QWRATE = to_real(double(s.DWP) * double(r));
  s.QGRATE = to_real(double(s.DGP) * double(r));
  s.QWIRATE = to_real(double(s.DWI) * double(r));
  s.QGIRATE = to_real(double(s.DGI) * double(r));
  // Until here PAVG and PAVGPREV are sums of pressure times pore volume. Both use the current VP,
  // so VPTOT must be the total of those same volumes.
  s.PAVG = to_real(double(s.PAVG) / double(s.VPTOT));
  s.PAVGPREV = to_real(double(s.PAVGPREV) / double(s.VPTOT));

  // Each balance is formed only when its denominator is meaningful, else it keeps its value.
  const double tiny = double(1.0E-7f);
  // Oil expected in place after the step's production. With OIP0 1000, DNP 10 and OIP 991, MBO is
  // (991 / 990 - 1) * 100, about 0.1 percent; a positive value means more oil than the books
  // expect.
  const real dob = to_real(double(s.OIP0) - double(s.DNP));
  if (double(dob) >= tiny) s.MBO = to_real((double(s.OIP) / double(dob) - 1.0) * 100.0);
  const real dwb = to_real(double(s.WIP0) - double(s.DWP) + double(s.DWI));
  if (double(dwb) >= tiny) s.MBW = to_real((double(s.WIP) / double(dwb) - 1.0) * 100.0);
  const real dgb =
      to_real(double(s.GIP0) - double(s.DGP) - double(s.DGI));  // DGI negative: injection adds
  if (double(dgb) >= tiny) s.MBG = to_real((double(s.GIP) / double(dgb) - 1.0) * 100.0);

  if (s.DNP == 0) {
    s.GOR = 0;
    s.WOR = 0;
  } else {
    s.GOR = to_real(double(s.DGP) / double(s.DNP));
    s.WOR = to_real(double(s.DWP) / double(s.DNP));
  }
  if (s.CUMO == 0) {
    s.CGOR = 0;
    s.CWOR = 0;
  } else {
    // The 1000 undoes the scaling of CUMG to thousands.
    s.CGOR = to_real(double(s.CUMG) / double(s.CUMO) * 1000.0);
    s.CWOR = to_real(double(s.CUMW) / double(s.CUMO));
  }
}

// The listings in flow/saturation.cpp write shorter records with this format too, so a change to
// it reaches them as well.
const recordio::Format& block_record_format() {
  return formats::block_record();
}

void write_block_property_line(const Domain& s, int i, int j, int k, recordio::OutputUnit& report) {
  report.write(block_record_format(), i, j, k, s.VP(i, j, k), s.CT(i, j, k), s.BOB(i, j, k),
               s.SO(i, j, k), s.BWB(i, j, k), s.SW(i, j, k), s.BGB(i, j, k), s.SG(i, j, k));
}

// Evaluates nothing: the lines show the values last stored in the state, with i running fastest.
void write_block_property_listing(const Domain& s, recordio::OutputUnit& report) {
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) write_block_property_line(s, i, j, k, report);
}

}  // namespace quelm::inline QUELM_PRECISION_NS
