// Program entry of one precision: the command line, the start-up (the run's files, the deck's
// initial data), the time loop, and the end of the run (final report, restart deck, the lines on
// standard error and the exit status).
#include "driver/driver.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "check/deck_check.h"
#include "deck/startup.h"
#include "driver/command_line.h"
#include "driver/interruption.h"
#include "driver/progress.h"
#include "driver/run_folder.h"
#include "driver/run_history.h"
#include "driver/run_watch.h"
#include "driver/time_loop.h"
#include "flow/whole_run_balance.h"
#include "microbial/transport_books.h"
#include "output/output.h"
#include "recordio/recordio.h"
#include "state/report_formats.h"
#include "state/run_files.h"
#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

namespace {

std::array<double, 3> last_whole_run_errors{};  // for the tests only

using recordio::Status;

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
  open_history(s, files);
  files.report.write(formats::box_top());
  files.report.write(
      QFMT("(T30,'*',T50,'           QUELM: ',T98,'*',/,T30,'*',T50,'MICROBIAL TRANSPORT "
           "SIMULATOR',T98,'*',/,T30,'*',T59,'(VERSION 1)',T98,'*')"));
  files.report.write(formats::box_bottom());
}

// Thrown when a stop signal arrives during the start-up, before the first step.
struct StoppedInStartUp {};

void stop_if_signalled() {
  if (stop_signal() != 0) throw StoppedInStartUp{};
}

// The start-up: the files attached and the initial data read, a stop signal answered before,
// between and after them.
void start_up(Domain& s, RunFiles& files) {
  stop_if_signalled();
  attach_files(s, files);
  stop_if_signalled();
  read_initial_data(s, files);
  stop_if_signalled();
}

// After the loop: the final report, then, for a run that has reached its end, the restart deck
// and the files closed. An interrupted run gets no restart deck.
void close_run_files(Domain& s, RunFiles& files, int final_step) {
  print_report(s, final_step, s.DELTLAST, files.report);
  finish_history(s, files);
  if (s.run_ending.reason == RunEnd::kInterrupted) {
    files.close_all();
    return;
  }
  files.report.close();
  // From the deck's lines as read at start-up, whatever has become of BE3.DAT since.
  if (s.KRST == 1) write_restart_deck(s, files.deck, files.restart);
  files.deck.close();
  files.summary.close();
  files.history.close();
  files.otnam.close();
}

void simulate(Domain& s, RunFiles& files, Progress& progress) {
  start_up(s, files);
  progress.start();
  const int final_step = run_time_loop(s, files, progress);
  s.run_ending.last_step = final_step - 1;
  progress.clear();
  close_run_files(s, files, final_step);
}

// End of a completed run: the pressure solver, the transport solve, the whole-run balance, why
// the run ended.
void tell_how_the_run_went(const Domain& s, Progress& progress) {
  tell(progress, "warning: ", solver_warning_at_end(s));
  tell(progress, "warning: ", transport_fallback_warning(s));
  const std::array<PhaseBalance, 3> books = whole_run_balance(s);
  for (std::size_t p = 0; p < books.size(); ++p) {
    tell(progress, "warning: ", whole_run_balance_warning(books[p]));
    last_whole_run_errors[p] = books[p].error;
  }
  for (int component = 1; component <= kComponents; ++component)
    tell(progress, "warning: ", transport_balance_warning(s, component));
  tell(progress, "", end_reason(s));
}

// The run in the working directory; returns the exit status.
int run_simulation(bool progress_asked, int history_every) {
  // A refused deck, or a folder in the way of an output, leaves every file as it is.
  if (!ready_to_run()) return 1;
  Progress progress(Progress::choose(progress_asked));
  auto state = std::make_unique<Domain>();
  state->history.every = history_every;
  state->transport_books.kept = history_every != 0;  // a run without history keeps no books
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

}  // namespace

std::array<double, 3> last_whole_run_errors_for_testing() {
  return last_whole_run_errors;
}

int run_quelm(int argc, char** argv) {
  CommandLine line;
  if (const std::optional<int> status = take_command_line(argc, argv, line)) return *status;
  // One process at a time in a run folder, for the whole of its life.
  RunFolderLock folder_lock;
  if (!folder_lock.take(line.check)) return 1;
  if (line.check) return run_deck_check(line.json);
  return run_simulation(line.progress, line.history_every);
}

}  // namespace quelm::inline QUELM_PRECISION_NS
