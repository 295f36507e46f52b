// Completion accounting after each accepted step, the well report, and the summary table.
#include "output/well_report.h"

#include "output/layouts.h"
#include "state/report_formats.h"

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

// Surface rates of one completion block: oil and water STB/D, gas MCF/D.
struct CompletionRates {
  real qo, qw, qg;
};

CompletionRates completion_rates(const Domain& s, int w, int k) {
  const int i = s.IW(w), j = s.JW(w);
  return {to_real(double(s.QOB(i, j, k)) * double(s.CBBL)),
          to_real(double(s.QWB(i, j, k)) * double(s.CBBL)),
          to_real(double(s.QGB(i, j, k)) * double(real(0.001)))};
}

real accumulate(real total, real value) {
  return to_real(double(total) + double(value));
}

}  // namespace

void report_wells(Domain& s) {
  const double delt = s.DELT;
  for (int w = 1; w <= s.NVW; ++w) {
    const int i = s.IW(w), j = s.JW(w);
    for (int k = s.KTOP(w); k <= s.KTOP(w) + s.NLAY(w) - 1; ++k) {
      // The accepted step's block rates, read again by the well terms of a repeated attempt.
      s.QOBP(i, j, k) = s.QOB(i, j, k);
      s.QWBP(i, j, k) = s.QWB(i, j, k);
      s.QGBP(i, j, k) = s.QGB(i, j, k);
      const CompletionRates q = completion_rates(s, w, k);
      s.CUMOW(w, k) = to_real(double(s.CUMOW(w, k)) + delt * double(q.qo) * double(real(0.001)));
      s.CUMWW(w, k) = to_real(double(s.CUMWW(w, k)) + delt * double(q.qw) * double(real(0.001)));
      s.CUMGW(w, k) = to_real(double(s.CUMGW(w, k)) + delt * double(q.qg) * double(real(0.001)));
    }
  }
}

void write_well_report(const Domain& s, recordio::OutputUnit& report) {
  real oil = 0, gas = 0, water = 0, cum_oil = 0, cum_gas = 0, cum_water = 0;
  for (int w = 1; w <= s.NVW; ++w) {
    // Per well, not per completion: a completion without oil shows the ratios of the well's
    // previous completion.
    real gorw = 0, worw = 0;
    for (int k = s.KTOP(w); k <= s.KTOP(w) + s.NLAY(w) - 1; ++k) {
      // The headings belong to the first completion of the first well.
      if (w == 1 && k == s.KTOP(w)) {
        // clang-format off
        report.write(QFMT(layouts::kWellHeading),
                     s.TEND);
        report.write(QFMT(layouts::kWellColumnHeading));
        // clang-format on
      }
      const CompletionRates q = completion_rates(s, w, k);
      if (q.qo != 0) {
        gorw = to_real(double(q.qg) * 1000.0 / double(q.qo));
        worw = to_real(double(q.qw) / double(q.qo));
      }
      const std::array<char, 5>& id = s.WELLID[static_cast<std::size_t>(w - 1)];
      report.write(QFMT(layouts::kWellRow), std::string_view(id.data(), id.size()), s.IW(w),
                   s.JW(w), k, s.BHFPC(w, k), s.BHFP(w, k), s.PID(w, k), q.qo, q.qg, q.qw, gorw,
                   worw, s.CUMOW(w, k), s.CUMGW(w, k), s.CUMWW(w, k));
      oil = accumulate(oil, q.qo);
      gas = accumulate(gas, q.qg);
      water = accumulate(water, q.qw);
      cum_oil = accumulate(cum_oil, s.CUMOW(w, k));
      cum_gas = accumulate(cum_gas, s.CUMGW(w, k));
      cum_water = accumulate(cum_water, s.CUMWW(w, k));
    }
  }
  report.write(QFMT(layouts::kWellTotals), oil, gas, water, cum_oil, cum_gas, cum_water);
}

void write_summary_heading(const Domain& s, recordio::OutputUnit& summary) {
  summary.write(formats::title_card(), {recordio::Arg::items(s.RUNTITLE.data(), 2, 40)});
  // clang-format off
  summary.write(QFMT(layouts::kSummaryTitle));
  summary.write(QFMT(layouts::kSummaryColumns1));
  summary.write(QFMT(layouts::kSummaryColumns2));
  summary.write(QFMT(layouts::kSummaryColumns3));
  // clang-format on
}

void write_summary_line(const Domain& s, recordio::OutputUnit& summary) {
  // Recovery as a fraction of the initial oil in place (held in million STB); a deck without
  // oil shows zero recovery instead of 0/0.
  const real rec = s.OIPI == 0 ? 0 : to_real(double(s.CUMO) / double(s.OIPI) / 1000000.0);
  // The values end the record after the injection rate; the last three fields are not reached.
  summary.write(QFMT(layouts::kSummaryLine), s.N, s.TIME, s.PAVG, s.QORATE, s.CUMO, s.QGRATE,
                s.CUMG, rec, s.QWRATE, s.CUMW, s.WOR, s.PVINJ, s.QWIRATE);
}

}  // namespace quelm::inline QUELM_PRECISION_NS
