// The time-step loop, in the numbered steps it takes: the start of a step (1-5), its attempts
// (6-17), the accepted step (18-24), the stopping rules (25), the step's reports (26-30) and the
// end-of-step copies (31-32).
#include "driver/time_loop.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "deck/deck.h"
#include "deck/startup.h"
#include "driver/driver.h"
#include "driver/interruption.h"
#include "driver/run_history.h"
#include "driver/run_watch.h"
#include "flow/fluid_books.h"
#include "flow/saturation.h"
#include "flow/step_control.h"
#include "flow/whole_run_balance.h"
#include "microbial/microbial.h"
#include "microbial/transport_books.h"
#include "output/output.h"
#include "output/well_report.h"
#include "pressure/pressure.h"
#include "pressure/pressure_resolution.h"
#include "recordio/recordio.h"
#include "wells/wells.h"

namespace quelm::inline QUELM_PRECISION_NS {

namespace {

using recordio::OutputUnit;

int step_cap_for_testing = 0;  // set only by the fuzz harness and the tests

// 1-4. A new data period once the last one has run its steps, then the size of this step.
void start_step(Domain& s, RunFiles& files) {
  if (s.TCHANGE <= s.TEND) {
    read_data_period(s, files);
    s.DELT = s.DELT0;
    s.TCHANGE = to_real(double(s.TIME) + double(real(s.NSTEP)) * double(s.DELT0));
  }
  if (s.N == 1) s.DELTLAST = s.DELT;
  if (s.N > 1) choose_step_size(s);
  s.TEND = to_real(double(s.TIME) + double(s.DELT));
}

// 5. Maximum simulation time, before any work of the step.
bool time_limit_reached(const Domain& s) {
  return double(s.TIME) + 0.5 * double(s.DELT) >= double(s.TIMEMAX);
}

// Every attempt starts from the block source terms of the start of the step: no well rates,
// and the microbial gas of the last transport. A rejected attempt's implicit-well rates would
// otherwise be counted again by the next pressure solve.
void reset_block_sources(Domain& s) {
  s.QOB.fill(0);
  s.QWB.fill(0);
  s.QGB = s.QGMIC;
}

// A repeated attempt starts from the whole start-of-step state: the pressures and saturations,
// and the pore volumes, formation volume factors and total compressibilities of the fluid
// books. Starting the volume balance from the rejected attempt's pore volumes and factors would
// create or destroy oil and water at every repeat.
void save_start_of_step_books(Domain& s) {
  s.VPOLD = s.VP;
  s.BOBOLD = s.BOB;
  s.BWBOLD = s.BWB;
  s.BGBOLD = s.BGB;
  s.CTOLD = s.CT;
}

void restore_start_of_step(Domain& s) {
  s.P = s.POLD;
  s.SO = s.SOOLD;
  s.SW = s.SWOLD;
  s.SG = s.SGOLD;
  s.VP = s.VPOLD;
  s.BOB = s.BOBOLD;
  s.BWB = s.BWBOLD;
  s.BGB = s.BGBOLD;
  s.CT = s.CTOLD;
}

// 8. Initial fluids in place and the initial report, then the whole-run books open.
void report_initial_state(Domain& s, OutputUnit& report) {
  compute_initial_fluids_in_place(s);
  write_initial_fluids_in_place(s, report);
  print_report(s, 1, s.DELTLAST, report);
  report.flush();
  open_whole_run_books(s);
}

// 9. Maximum number of steps.
bool step_limit_reached(const Domain& s) {
  return s.N == s.NLAST || (step_cap_for_testing > 0 && s.N > step_cap_for_testing);
}

// 10-15. Well terms, transmissibility refresh, the pressure equation and its solution, the
// implicit wells' rates at the new pressures.
void solve_step_pressure(Domain& s, OutputUnit& report) {
  if (s.NVW != 0) compute_well_terms(s);
  if (s.TREFRESH > 1) compute_transmissibility(s);
  assemble_pressure_equation(s, s.RDELT, s.GRAV);
  if (s.listings.debug != 0) write_mobility_listing(s, report);
  write_coefficient_listing(s, s.N, report);
  if (s.NVW != 0) add_implicit_well_terms(s);
  const LsorOutcome lsor = solve_pressure_lsor(s, s.N);
  write_lsor_message(s, lsor, s.N, report);
  note_pressure_solve(s, lsor.converged, lsor.dmax);
  if (s.NVW != 0) compute_implicit_well_rates(s);
}

// 6-17. The attempts of a step: each solves the pressure and moves the saturations over DELT;
// one whose changes are too large is repeated from the start-of-step state with the smaller
// DELT the step control has chosen. False when the step limit ends the run first.
bool attempt_step(Domain& s, OutputUnit& report) {
  s.NREPEAT = 0;
  for (;;) {
    s.RDELT = to_real(1.0 / double(s.DELT));
    if (s.NREPEAT > 0) reset_block_sources(s);
    if (s.N == 1 && s.NREPEAT == 0) report_initial_state(s, report);
    if (s.NREPEAT == 0) save_start_of_step_books(s);
    if (step_limit_reached(s)) return false;
    solve_step_pressure(s, report);
    // 16. Explicit saturations, pore volumes, water fluxes and fluids-in-place sums.
    update_saturations(s);
    write_update_listing(s, report);
    // 17. Accept, or repeat with a smaller step.
    measure_step_changes(s);
    if (accept_or_repeat(s)) return true;
    restore_start_of_step(s);
  }
}

// A step about to be accepted must hold finite pressures and saturations; a NaN would fail
// every step-size test and then be accepted at DTMIN, spreading through the rest of the run.
void check_finite_state(const Domain& s) {
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i)
        if (const long c = s.shape.index(i, j, k);
            !std::isfinite(s.P[c]) || !std::isfinite(s.SO[c]) || !std::isfinite(s.SW[c]) ||
            !std::isfinite(s.SG[c]))
          throw RunError("step " + std::to_string(s.N) +
                         ": the pressure or a saturation of block (" + std::to_string(i) + "," +
                         std::to_string(j) + "," + std::to_string(k) +
                         ") is not finite after the pressure and saturation update");
}

// 18-24. The accepted step: gas clean-up, microbial transport and clogging, bubble points,
// fluids in place, the well report, then the clock, the step totals and the whole-run books.
void accept_step(Domain& s, OutputUnit& report, Progress& progress) {
  check_finite_state(s);
  if (count_step_solve(s)) tell(progress, "warning: ", solver_warning_during_run(s));
  for (int w = 1; w <= s.NVW; ++w) tell(progress, "warning: ", clogged_injector_warning(s, w));
  remove_isolated_gas(s);
  if (s.KMIC == 1) {
    advance_microbial_system(s);
    close_transport_books(s);
  } else {
    s.QGMIC.fill(0);  // no frozen microbial gas generation while the transport is off
  }
  if (s.PBFIX != 1) track_bubble_points(s);
  update_fluids_in_place(s);
  if (s.listings.debug != 0) write_old_new_listing(s, report);
  // 22. The well report of the step, before the clock moves.
  report_wells(s);
  if (s.WELLREP != 0) {
    write_well_report(s, report);
    report.flush();
  }
  // 23-24.
  s.DELTLAST = s.DELT;
  s.TIME = to_real(double(s.TIME) + double(s.DELT));
  accumulate_step_totals(s, s.DELTLAST, s.CBBL);
  add_step_to_whole_run_books(s);
}

RunEnd rule_end(int rule) {
  switch (rule) {
    case 1:
      return RunEnd::kWorLimit;
    case 2:
      return RunEnd::kGorLimit;
    case 3:
      return RunEnd::kMinPressure;
    default:
      return RunEnd::kMaxPressure;
  }
}

// One warning line per run when the reals cannot resolve the pressure differences that drive
// the flow; it changes no output file and not the exit status.
void check_pressure_resolution(Domain& s, bool& warned) {
  if (warned) return;
  const std::string line = pressure_resolution_warning(measure_pressure_resolution(s), s.N);
  if (line.empty()) return;
  std::fprintf(stderr, "%s\n", line.c_str());
  warned = true;
}

void advance_listing_counter(int n, int interval, int& next) {
  if (n == next) next += interval;
}

// 26-30. Summary line, snapshot, per-step report, block-property listing and the listing
// counters; the resolution of the flow is measured after the first step and at every summary
// line.
void report_step(Domain& s, RunFiles& files, bool& resolution_warned) {
  if (s.N == 1 || s.TIME >= s.TSUM) check_pressure_resolution(s, resolution_warned);
  if (s.TIME >= s.TSUM) {
    write_summary_line(s, files.summary);
    files.summary.flush();  // a watcher (tail -f) or a killed run sees every whole line
    s.TSUM = to_real(double(s.TIME) + double(s.DTSUM));
  }
  if (s.KSNAP == 1 && double(s.TIME) - double(real(s.NSNAP)) * double(s.SNAPINTERVAL) >= 0.0)
    write_saturation_snapshot(s);
  if (s.STEPREP != 0) {
    print_report(s, s.N + 1, s.DELTLAST, files.report);
    files.report.flush();
  }
  Listings& l = s.listings;
  if (s.N == l.next_block_property && l.block_property_interval != 0)
    write_block_property_listing(s, files.report);
  advance_listing_counter(s.N, l.lsor_interval, l.next_lsor);
  advance_listing_counter(s.N, l.coefficient_interval, l.next_coefficient);
  advance_listing_counter(s.N, l.block_property_interval, l.next_block_property);
}

// 31. End-of-step copies: the new state becomes the start of the next step.
void copy_end_of_step(Domain& s) {
  reset_block_sources(s);
  s.POLD = s.P;
  s.SOOLD = s.SO;
  s.SWOLD = s.SW;
  s.SGOLD = s.SG;
}

// Records why the run ends; returns the step number of the final report.
int end_run(Domain& s, RunEnd why, int final_step) {
  s.run_ending.reason = why;
  return final_step;
}

}  // namespace

void set_step_cap_for_testing(int cap) {
  step_cap_for_testing = cap;
}

int run_time_loop(Domain& s, RunFiles& files, Progress& progress) {
  bool resolution_warned = false;
  for (;;) {
    start_step(s, files);
    if (time_limit_reached(s)) return end_run(s, RunEnd::kTimeLimit, s.N);
    if (!attempt_step(s, files.report)) return end_run(s, RunEnd::kStepLimit, s.N);
    accept_step(s, files.report, progress);
    record_history(s, files);
    // 25. Stopping rules; the final report then numbers the completed step.
    if (const int rule = check_stopping_rules(s); rule != 0) {
      write_stopping_message(rule, files.report);
      return end_run(s, rule_end(rule), s.N + 1);
    }
    report_step(s, files, resolution_warned);
    copy_end_of_step(s);
    // 32. Next step, unless a stop signal has come.
    ++s.N;
    progress.after_step(s);
    if (stop_signal() != 0) return end_run(s, RunEnd::kInterrupted, s.N);
  }
}

}  // namespace quelm::inline QUELM_PRECISION_NS
