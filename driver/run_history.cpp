// The values of a history record, gathered from the state after an accepted step.
#include "driver/run_history.h"

#include <algorithm>
#include <cmath>

#include "flow/whole_run_balance.h"
#include "microbial/transport_books.h"
#include "output/history_file.h"
#include "state/well_types.h"

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

// Keeps the run's history in s.history and writes the records that are due. record_history gathers
// after each accepted step while the history is on, even when no record is due, because the well
// totals and the microbial gas are sums over steps. gather_history fills the value and kind arrays
// by column through this helper and then sets gathered_step. finish_history compares that with
// written_step to decide whether the last step still needs its record.
struct Record {
  RunHistory& h;
  void put(int column, double value, HistoryValue kind = HistoryValue::kDouble) {
    const auto n = static_cast<std::size_t>(column);
    h.values[n] = value;
    h.kind[n] = kind;
  }
  // Widening to double loses nothing; the kind records that the value was held as a real.
  void put_real(int column, real value) { put(column, double(value), HistoryValue::kReal); }
};

// The mean pressure of the injectors' completion blocks less that of the producers' (0 when
// the run has no injector or no producer).
double injector_producer_difference(const Domain& s) {
  // Each completion block counts once, so a well with three layers weighs three times as much as
  // one with a single layer. Injector blocks at 3000 and 3200 and a producer block at 2500 give
  // 3100 - 2500 = 600.
  double injectors = 0, producers = 0;
  int n_injectors = 0, n_producers = 0;
  for (int w = 1; w <= s.NVW; ++w) {
    const bool injector = is_injector(s.WTYPE(w));
    // The last layer is included: KTOP 2 with NLAY 3 visits layers 2, 3 and 4.
    for (int k = s.KTOP(w); k <= s.KTOP(w) + s.NLAY(w) - 1; ++k) {
      const double p = s.P(s.IW(w), s.JW(w), k);
      (injector ? injectors : producers) += p;
      ++(injector ? n_injectors : n_producers);
    }
  }
  if (n_injectors == 0 || n_producers == 0) return 0;
  return injectors / n_injectors - producers / n_producers;
}

}  // namespace

// Must run exactly once for each accepted step, after the clock and DELTLAST have moved and before
// N does: the microbial gas and the well totals grow at every call, so a second call would count
// the step twice.
void gather_history(Domain& s) {
  RunHistory& h = s.history;
  Record r{h};
  r.put(kHistStep, s.N, HistoryValue::kInteger);
  r.put_real(kHistTime, s.TIME);
  r.put_real(kHistStepSize, s.DELTLAST);
  r.put_real(kHistPoreVolumes, s.PVINJ);
  r.put_real(kHistAveragePressure, s.PAVG);
  r.put(kHistPressureDifference, injector_producer_difference(s));
  double kfac_sum = 0, kfac_max = 0;
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j) {
      // The blocks of a row lie next to each other in memory, so one index is worked out per row
      // and then counted up.
      const long c0 = s.shape.index(1, j, k);
      for (long c = c0; c < c0 + s.NX; ++c) {
        kfac_sum += double(s.KFAC[c]);
        kfac_max = std::max(kfac_max, double(s.KFAC[c]));
      }
    }
  // A plain mean over all blocks, not weighted by volume. The factors are widened first, so the
  // block count cannot overflow an int.
  r.put(kHistKfacAverage, kfac_sum / (double(s.NX) * double(s.NY) * double(s.NZ)));
  r.put_real(kHistKfacLargest, to_real(kfac_max));
  r.put_real(kHistOilInPlace, s.OIP);
  r.put_real(kHistWaterInPlace, s.WIP);
  r.put_real(kHistGasInPlace, s.GIP);
  const std::array<PhaseBalance, 3> phases = whole_run_balance(s);
  r.put(kHistOilBalance, phases[0].error);
  r.put(kHistWaterBalance, phases[1].error);
  r.put(kHistGasBalance, phases[2].error);

  const TransportBooks& tb = s.transport_books;
  const ComponentBook& nut = tb.run[0];
  const ComponentBook& mic = tb.run[1];
  r.put(kHistNutrientSolution, nut.solution_end);
  r.put(kHistNutrientInjected, nut.injected);
  r.put(kHistNutrientProduced, nut.produced);
  r.put(kHistNutrientConsumed, nut.consumed);
  r.put(kHistNutrientEndTerms, nut.end_terms);
  r.put(kHistNutrientVolume, nut.volume);
  r.put(kHistNutrientCut, nut.cut);
  // Until the books are open both error columns are 0, and first_basis is not used.
  r.put(kHistNutrientError, tb.open ? nut.error() : 0.0);
  r.put(kHistNutrientErrorPercent, tb.open ? transport_balance_error(nut, tb.first_basis[0]) : 0.0);
  r.put(kHistMicrobeSolution, mic.solution_end);
  r.put(kHistMicrobeRetained, mic.retained_end);
  r.put(kHistMicrobeInjected, mic.injected);
  r.put(kHistMicrobeProduced, mic.produced);
  r.put(kHistMicrobeGrown, mic.grown);
  r.put(kHistMicrobeDecayed, mic.decayed);
  r.put(kHistMicrobeDeposited, mic.deposited);
  r.put(kHistMicrobeReleased, mic.released);
  r.put(kHistMicrobeEndTerms, mic.end_terms);
  r.put(kHistMicrobeVolume, mic.volume);
  r.put(kHistMicrobeCut, mic.cut);
  r.put(kHistMicrobeRetention, mic.retention);
  r.put(kHistMicrobeError, tb.open ? mic.error() : 0.0);
  r.put(kHistMicrobeErrorPercent, tb.open ? transport_balance_error(mic, tb.first_basis[1]) : 0.0);
  // The gas the clogging update set for this step at the end of the last one, and the rate it
  // has set now for the next.
  h.microbial_gas += h.microbial_gas_rate * double(s.DELTLAST);
  // Summed with the sign of QGMIC reversed, so negative block terms give a positive rate.
  double gas_rate = 0;
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j) {
      const long c0 = s.shape.index(1, j, k);
      for (long c = c0; c < c0 + s.NX; ++c) gas_rate -= double(s.QGMIC[c]);
    }
  // Replaced only after the old rate has been added to the total. With 2 stored and DELTLAST 0.5,
  // this step adds 1; a new sum of 3 first counts in the next step.
  h.microbial_gas_rate = gas_rate;
  r.put(kHistMicrobialGasRate, gas_rate);
  r.put(kHistMicrobialGas, h.microbial_gas);

  // The transport and its books advance only while KMIC is 1, so in other steps the wells' masses
  // count as 0 instead of being taken from the books again.
  const bool microbial_step = s.KMIC == 1;
  for (int w = 1; w <= s.NVW; ++w) {
    const auto slot = static_cast<std::size_t>(w - 1);
    const int i = s.IW(w), j = s.JW(w);
    // The completions' surface rates as the well report forms them, summed.
    double qo = 0, qw = 0, qg = 0;
    for (int k = s.KTOP(w); k <= s.KTOP(w) + s.NLAY(w) - 1; ++k) {
      // Each product is rounded to real before it is added; summing first and rounding once could
      // give slightly different figures.
      qo += double(to_real(double(s.QOB(i, j, k)) * double(s.CBBL)));
      qw += double(to_real(double(s.QWB(i, j, k)) * double(s.CBBL)));
      qg += double(to_real(double(s.QGB(i, j, k)) * double(real(0.001))));
    }
    // A well's totals start where a well of another name takes its place in the table.
    std::array<double, 5>& total = h.well_totals[slot];
    // All five totals restart together. While the slot keeps its name they carry on, even if the
    // well's type or rates change.
    if (h.total_ids[slot] != s.WELLID[slot]) {
      total = {};
      h.total_ids[slot] = s.WELLID[slot];
    }
    const double dt = s.DELTLAST;
    total[0] += qo * dt;
    total[1] += qw * dt;
    total[2] += qg * dt;
    const bool injector = is_injector(s.WTYPE(w));
    double conc[kComponents] = {0, 0};
    for (int c = 0; c < kComponents; ++c) {
      const double mass = microbial_step ? tb.well_mass[slot][static_cast<std::size_t>(c)] : 0;
      // The mass already belongs to the whole step, so unlike the rates it is not multiplied by
      // dt.
      total[3 + c] += mass;
      if (injector) {
        // An injector shows its given concentration whether or not the transport ran; the
        // component column counts from 1.
        conc[c] = s.CINJ(w, c + 1);
      } else if (microbial_step && tb.well_water[slot] > 0) {
        // For a producer this is the step's mass over the step's water. Without water the
        // concentration stays 0, which also avoids dividing by zero.
        conc[c] = mass / (tb.well_water[slot] * kGramsPerMgMlFt3);
      }
    }
    // The value in BHFPC for the top completion wins when it is 0 or more; a negative one gives
    // way to BHFP.
    const real top_computed = s.BHFPC(w, s.KTOP(w));
    r.put_real(history_well_column(w, kWellBottomHolePressure),
               top_computed >= 0 ? top_computed : s.BHFP(w, s.KTOP(w)));
    r.put(history_well_column(w, kWellOilRate), qo);
    r.put(history_well_column(w, kWellWaterRate), qw);
    r.put(history_well_column(w, kWellGasRate), qg);
    r.put(history_well_column(w, kWellOilCumulative), total[0]);
    r.put(history_well_column(w, kWellWaterCumulative), total[1]);
    r.put(history_well_column(w, kWellGasCumulative), total[2]);
    r.put(history_well_column(w, kWellNutrientConcentration), conc[0]);
    r.put(history_well_column(w, kWellMicrobeConcentration), conc[1]);
    r.put(history_well_column(w, kWellNutrientMass), total[3]);
    r.put(history_well_column(w, kWellMicrobeMass), total[4]);
  }
  h.gathered_step = s.N;
}

void open_history(Domain& s, RunFiles& files) {
  if (s.history.every == 0) return;
  files.history.open(kHistoryName, recordio::Status::kUnknown);
}

// The early return also keeps the remainder below from dividing by zero. With `every` 5 and a run
// that ends after step 12, steps 5 and 10 are written here and step 12 by finish_history.
void record_history(Domain& s, RunFiles& files) {
  if (s.history.every == 0) return;
  gather_history(s);
  if (s.N % s.history.every == 0) write_history_record(s, files.history);
}

// A gathered_step of 0 means that no step was gathered, so there is nothing to write.
void finish_history(Domain& s, RunFiles& files) {
  if (s.history.every == 0 || !files.history.is_open()) return;
  if (s.history.gathered_step != 0 && s.history.written_step != s.history.gathered_step)
    write_history_record(s, files.history);
}

}  // namespace quelm::inline QUELM_PRECISION_NS
