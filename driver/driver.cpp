// Program entry: files, start-up readers and the time-step loop of the IMPES scheme with the
// microbial transport of each accepted step.
#include "driver/driver.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "check/deck_check.h"
#include "deck/deck.h"
#include "deck/deck_io.h"
#include "deck/startup.h"
#include "driver/interruption.h"
#include "driver/progress.h"
#include "driver/run_folder.h"
#include "driver/run_watch.h"
#include "flow/fluid_books.h"
#include "flow/saturation.h"
#include "flow/step_control.h"
#include "flow/whole_run_balance.h"
#include "microbial/microbial.h"
#include "output/layouts.h"
#include "output/output.h"
#include "output/well_report.h"
#include "pressure/pressure.h"
#include "pressure/pressure_resolution.h"
#include "recordio/recordio.h"
#include "state/report_formats.h"
#include "state/run_files.h"
#include "state/simulation_state.h"
#include "state/version.h"
#include "wells/wells.h"

namespace quelm::inline QUELM_PRECISION_NS {

namespace {

using recordio::Arg;
using recordio::Status;
using recordio::Target;

int step_cap_for_testing = 0;  // set only by the fuzz harness

// Start-up steps 1 to 3: deck, output file names, OTNAM.TXT, report and summary files, banner.
void attach_files(Domain& s, RunFiles& files) {
  files.deck.open(kDeckName, Status::kOld);
  read_output_names(s, files);
  const std::string report_name = name_of(s.REPORTNAME);
  const std::string summary_name = name_of(s.SUMMARYNAME);

  files.otnam.open(kNamesFile, Status::kUnknown);
  files.otnam.write(QFMT("(A16)"), "  Output Files: ");
  const std::string_view report_field(s.REPORTNAME.data(), 12);
  const std::string_view summary_field(s.SUMMARYNAME.data(), 12);
  const recordio::Format& name_line = QFMT("(A28)");  // each name right-justified in 28 columns
  files.otnam.write(name_line, report_field);
  files.otnam.write(name_line, summary_field);
  files.otnam.flush();  // whole from the start: a killed run still names its outputs

  files.report.open(report_name, Status::kUnknown);
  files.summary.open(summary_name, Status::kUnknown);
  files.report.write(formats::box_top());
  files.report.write(
      QFMT("(T30,'*',T50,'           QUELM: ',T98,'*',/,T30,'*',T50,'MICROBIAL TRANSPORT "
           "SIMULATOR',T98,'*',/,T30,'*',T59,'(VERSION 1)',T98,'*')"));
  files.report.write(formats::box_bottom());
}

void restore_start_of_step(Domain& s) {
  s.P = s.POLD;
  s.SO = s.SOOLD;
  s.SW = s.SWOLD;
  s.SG = s.SGOLD;
}

// Every attempt starts from the block source terms of the start of the step: no well rates,
// and the microbial gas of the last transport. A rejected attempt's implicit-well rates would
// otherwise be counted again by the next pressure solve.
void reset_block_sources(Domain& s) {
  s.QOB.fill(0);
  s.QWB.fill(0);
  s.QGB = s.QGMIC;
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

void advance_listing_counter(int n, int interval, int& next) {
  if (n == next) next += interval;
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

// End-of-step copies (loop step 31).
void copy_end_of_step(Domain& s) {
  reset_block_sources(s);
  s.POLD = s.P;
  s.SOOLD = s.SO;
  s.SWOLD = s.SW;
  s.SGOLD = s.SG;
}

// A line on standard error, after the progress line has been erased.
void tell(Progress& progress, const char* lead, const std::string& text) {
  if (text.empty()) return;
  progress.clear();
  std::fprintf(stderr, "quelm: %s%s\n", lead, text.c_str());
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

// The time-step loop; returns the step number of the final report and leaves in s.run_ending why
// it ended.
int run_time_loop(Domain& s, RunFiles& files, Progress& progress) {
  recordio::OutputUnit& report = files.report;
  bool resolution_warned = false;
  for (;;) {
    // 1. Data period.
    if (s.TCHANGE <= s.TEND) {
      read_data_period(s, files);
      s.DELT = s.DELT0;
      s.TCHANGE = static_cast<real>(double(s.TIME) + double(real(s.NSTEP)) * double(s.DELT0));
    }
    // 2-4. Step size.
    if (s.N == 1) s.DELTLAST = s.DELT;
    if (s.N > 1) choose_step_size(s);
    s.TEND = static_cast<real>(double(s.TIME) + double(s.DELT));
    // 5. Maximum simulation time, before any work of the step.
    if (double(s.TIME) + 0.5 * double(s.DELT) >= double(s.TIMEMAX)) {
      s.run_ending.reason = RunEnd::kTimeLimit;
      return s.N;
    }
    // 6. First attempt.
    s.NREPEAT = 0;
    for (;;) {
      // 7. Attempt.
      s.RDELT = static_cast<real>(1.0 / double(s.DELT));
      if (s.NREPEAT > 0) reset_block_sources(s);
      // 8. Initial fluids in place and initial arrays, on the first attempt of step 1 only.
      if (s.N == 1 && s.NREPEAT == 0) {
        compute_initial_fluids_in_place(s);
        write_initial_fluids_in_place(s, report);
        print_report(s, 1, s.DELTLAST, report);
        report.flush();
        open_whole_run_books(s);
      }
      // 9. Maximum number of steps.
      if (s.N == s.NLAST || (step_cap_for_testing > 0 && s.N > step_cap_for_testing)) {
        s.run_ending.reason = RunEnd::kStepLimit;
        return s.N;
      }
      // 10-15. Wells, transmissibility refresh, pressure equation and its solution.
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
      // 16. Explicit saturations, pore volumes, water fluxes and fluids-in-place sums.
      update_saturations(s);
      write_update_listing(s, report);
      // 17. Accept, or repeat with a smaller step from the start-of-step state.
      measure_step_changes(s);
      if (accept_or_repeat(s)) break;
      restore_start_of_step(s);
    }
    check_finite_state(s);
    if (count_step_solve(s)) tell(progress, "warning: ", solver_warning_during_run(s));
    // 18-21. Gas clean-up, microbial transport, bubble points, fluids in place.
    remove_isolated_gas(s);
    if (s.KMIC == 1) {
      advance_microbial_system(s);
    } else {
      s.QGMIC.fill(0);  // no frozen microbial gas generation while the transport is off
    }
    if (s.PBFIX != 1) track_bubble_points(s);
    update_fluids_in_place(s);
    if (s.listings.debug != 0) write_old_new_listing(s, report);
    // 22. Well report.
    report_wells(s);
    if (s.WELLREP != 0) {
      write_well_report(s, report);
      report.flush();
    }
    // 23-24. Clock, step totals and material balances.
    s.DELTLAST = s.DELT;
    s.TIME = static_cast<real>(double(s.TIME) + double(s.DELT));
    accumulate_step_totals(s, s.DELTLAST, s.CBBL);
    add_step_to_whole_run_books(s);
    // 25. Stopping rules; the final report then numbers the completed step.
    if (const int rule = check_stopping_rules(s); rule != 0) {
      write_stopping_message(rule, report);
      s.run_ending.reason = rule_end(rule);
      return s.N + 1;
    }
    // 26-28. Summary line, snapshot, per-step report; the resolution of the flow is measured
    // after the first step and at every summary line.
    if (s.N == 1 || s.TIME >= s.TSUM) check_pressure_resolution(s, resolution_warned);
    if (s.TIME >= s.TSUM) {
      write_summary_line(s, files.summary);
      files.summary.flush();  // a watcher (tail -f) or a killed run sees every whole line
      s.TSUM = static_cast<real>(double(s.TIME) + double(s.DTSUM));
    }
    if (s.KSNAP == 1 && double(s.TIME) - double(real(s.NSNAP)) * double(s.SNAPINTERVAL) >= 0.0)
      write_saturation_snapshot(s);
    if (s.STEPREP != 0) {
      print_report(s, s.N + 1, s.DELTLAST, report);
      report.flush();
    }
    // 29-30. Block-property listing and listing counters.
    Listings& l = s.listings;
    if (s.N == l.next_block_property && l.block_property_interval != 0)
      write_block_property_listing(s, report);
    advance_listing_counter(s.N, l.lsor_interval, l.next_lsor);
    advance_listing_counter(s.N, l.coefficient_interval, l.next_coefficient);
    advance_listing_counter(s.N, l.block_property_interval, l.next_block_property);
    // 31-32. End-of-step copies; next step.
    copy_end_of_step(s);
    ++s.N;
    progress.after_step(s);
    if (stop_signal() != 0) {
      s.run_ending.reason = RunEnd::kInterrupted;
      return s.N;
    }
  }
}

// Thrown when a stop signal arrives during the start-up, before the first step.
struct StoppedInStartUp {};

void stop_if_signalled() {
  if (stop_signal() != 0) throw StoppedInStartUp{};
}

void simulate(Domain& s, RunFiles& files, Progress& progress) {
  stop_if_signalled();
  attach_files(s, files);
  stop_if_signalled();
  read_initial_data(s, files);
  stop_if_signalled();
  progress.start();
  const int final_step = run_time_loop(s, files, progress);
  s.run_ending.last_step = final_step - 1;
  progress.clear();
  print_report(s, final_step, s.DELTLAST, files.report);
  if (s.run_ending.reason == RunEnd::kInterrupted) {
    // No restart deck: the run has not reached its end.
    files.close_all();
    return;
  }
  files.report.close();
  // From the deck's lines as read at start-up, whatever has become of BE3.DAT since.
  if (s.KRST == 1) write_restart_deck(s, files.deck, files.restart);
  files.deck.close();
  files.summary.close();
  files.otnam.close();
}

// End of a completed run: the pressure solver, the transport solve, the whole-run balance, why
// the run ended.
void tell_how_the_run_went(const Domain& s, Progress& progress) {
  tell(progress, "warning: ", solver_warning_at_end(s));
  tell(progress, "warning: ", transport_fallback_warning(s));
  for (const PhaseBalance& b : whole_run_balance(s))
    tell(progress, "warning: ", whole_run_balance_warning(b));
  tell(progress, "", end_reason(s));
}

constexpr const char* kUsage =
    "usage: quelm [--precision single|double] [--progress] [RUN_FOLDER]\n"
    "       quelm [--precision single|double] --check [--json] [RUN_FOLDER]\n"
    "       quelm --help | --version | --layouts\n"
    "\n"
    "Runs the microbial black-oil simulation described by the input deck BE3.DAT in\n"
    "RUN_FOLDER (default: the working directory). Writes OTNAM.TXT, the printed report and\n"
    "the summary table named by the deck's first two records, oil-saturation snapshot files\n"
    "when the deck asks for them, and RESTAR3C.DAT when the restart switch is on, all in that\n"
    "folder. Warnings, why the run ended and the progress line go to standard error. See\n"
    "README.md and docs/ for the deck format and the outputs.\n"
    "\n"
    "  --progress       a progress line at most once a second even when standard error is\n"
    "                   not a terminal (on a terminal it is always shown)\n"
    "  --check          reads and validates the whole deck, every data period and well\n"
    "                   definition included, without taking a step or writing a file, and\n"
    "                   prints a short summary and its warnings, or the first error (exit\n"
    "                   status 1)\n"
    "  --check --json   prints the parsed deck as JSON instead of the summary\n"
    "  --layouts        prints the record layouts of the outputs and the snapshot file names\n"
    "                   as JSON (no deck needed)\n"
    "  --precision single|double\n"
    "                   holds every real of the run in single precision (the default) or\n"
    "                   in double precision; use double for laboratory cores and other\n"
    "                   decks whose neighbouring blocks differ by small fractions of a psi\n"
    "\n"
    "Exit status: 0 run completed (warnings included), 1 the deck or a file failed,\n"
    "2 command-line error, 128 + N stopped by signal N (SIGINT, SIGTERM, SIGHUP).\n";

struct CommandLine {
  bool help = false, version = false, layouts = false, check = false, json = false,
       progress = false;
  const char* folder = nullptr;
};

// False on anything the usage does not allow.
bool parse_command_line(int argc, char** argv, CommandLine& c) {
  for (int a = 1; a < argc; ++a) {
    const std::string_view arg = argv[a];
    if (arg == "--help" || arg == "--version" || arg == "--layouts") {
      if (argc != 2) return false;
      (arg == "--help" ? c.help : arg == "--version" ? c.version : c.layouts) = true;
    } else if (arg == "--check" && a == 1) {
      c.check = true;
    } else if (arg == "--json" && a == 2 && c.check) {
      c.json = true;
    } else if (arg == "--progress" && a == 1) {
      c.progress = true;
    } else if (!arg.empty() && arg[0] != '-' && c.folder == nullptr && a == argc - 1) {
      c.folder = argv[a];
    } else {
      return false;
    }
  }
  return true;
}

// Every name the run opens is relative, so running in the folder keeps them all working.
bool enter_run_folder(const char* folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    std::fprintf(stderr, "quelm: %s is not a folder\n", folder);
    return false;
  }
  std::filesystem::current_path(folder, ec);
  if (ec) {
    std::fprintf(stderr, "quelm: cannot enter the folder %s: %s\n", folder, ec.message().c_str());
    return false;
  }
  return true;
}

}  // namespace

void set_step_cap_for_testing(int cap) {
  step_cap_for_testing = cap;
}

int run_quelm(int argc, char** argv) {
  CommandLine line;
  if (!parse_command_line(argc, argv, line)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (line.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (line.version) {
    std::printf("quelm %s (microbial transport simulator, version 1)\n", kVersion);
    return 0;
  }
  if (line.layouts) {
    std::fputs(layouts_json().c_str(), stdout);
    return 0;
  }
  if (line.folder != nullptr && !enter_run_folder(line.folder)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // One process at a time in a run folder, for the whole of its life.
  RunFolderLock folder_lock;
  if (!folder_lock.take(line.check)) return 1;
  if (line.check) return run_deck_check(line.json);
  // A refused deck, or a folder in the way of an output, leaves every file as it is.
  if (!ready_to_run()) return 1;

  Progress progress(Progress::choose(line.progress));
  auto state = std::make_unique<Domain>();
  RunFiles files;
  try {
    simulate(*state, files, progress);
  } catch (const StoppedInStartUp&) {
    files.close_all();
    std::fprintf(stderr, "quelm: interrupted in the start-up, before the first step\n");
    return 128 + stop_signal();
  } catch (const RunError& e) {
    progress.clear();
    files.close_all();
    std::fprintf(stderr, "quelm: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    progress.clear();
    files.close_all();
    std::fprintf(stderr, "quelm: internal error: %s\n", printable(e.what()).c_str());
    return 1;
  }
  if (state->run_ending.reason == RunEnd::kInterrupted) {
    std::fprintf(stderr, "quelm: %s\n", interruption(*state).c_str());
    return 128 + stop_signal();
  }
  tell_how_the_run_went(*state, progress);
  std::fputs("Stop - Program terminated.\n", stdout);
  return 0;
}

}  // namespace quelm::inline QUELM_PRECISION_NS
