// The command line: argument rules, usage text, the answers without a deck, the run folder.
#include "driver/command_line.h"

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "output/layouts.h"
#include "state/version.h"

namespace quelm::inline QUELM_PRECISION_NS {

namespace {

// Printed on standard output for --help, on standard error with every command-line error.
constexpr const char* kUsage =
    "usage: quelm [--precision single|double] [--progress] [--history every=N|off]\n"
    "             [RUN_FOLDER]\n"
    "       quelm [--precision single|double] --check [--json] [RUN_FOLDER]\n"
    "       quelm --help | --version | --layouts\n"
    "\n"
    "Runs the microbial black-oil simulation described by the input deck BE3.DAT in\n"
    "RUN_FOLDER (default: the working directory). Writes OTNAM.TXT, the printed report and\n"
    "the summary table named by the deck's first two records, oil-saturation snapshot files\n"
    "when the deck asks for them, RESTAR3C.DAT when the restart switch is on and the history\n"
    "HISTORY.CSV, all in that folder. Warnings, why the run ended and the progress line go to\n"
    "standard error. See README.md and docs/ for the deck format and the outputs.\n"
    "\n"
    "  --progress       a progress line at most once a second even when standard error is\n"
    "                   not a terminal (on a terminal it is always shown)\n"
    "  --history every=N|off\n"
    "                   writes a HISTORY.CSV record every N accepted steps (default 1: every\n"
    "                   step; the last step is always written), or no HISTORY.CSV at all\n"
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

}  // namespace

namespace {

// "every=N" (N from 1 to 999999999) or "off": the history's interval, 0 for off; -1 refused.
int history_interval(std::string_view value) {
  // Zero is free to mean off because the caller refuses negative results only.
  if (value == "off") return 0;
  constexpr std::string_view kEvery = "every=";
  if (!value.starts_with(kEvery)) return -1;
  const std::string_view digits = value.substr(kEvery.size());
  // Nine digits reach at most 999999999, which fits an int, so the loop below needs no overflow
  // test. Refusing a leading zero turns away "every=05" and also "every=0", which would otherwise
  // read as off.
  if (digits.empty() || digits.size() > 9 || digits.front() == '0') return -1;
  int n = 0;
  for (const char ch : digits) {
    // A sign, a space or trailing text ends here too, so "every=+5" and "every=5x" are refused.
    if (ch < '0' || ch > '9') return -1;
    // For "every=25", n goes from 0 to 2 to 25.
    n = 10 * n + (ch - '0');
  }
  return n;
}

}  // namespace

// --help, --version and --layouts stand alone; --check or --progress comes first, --json
// right after --check, --history with its value before the run folder of a run; the run folder
// is the last argument.
bool parse_command_line(int argc, char** argv, CommandLine& c) {
  // The default interval of 1 looks the same as a given "every=1", so a separate flag is needed to
  // refuse a second --history.
  bool history_given = false;
  for (int a = 1; a < argc; ++a) {
    const std::string_view arg = argv[a];
    if (arg == "--help" || arg == "--version" || arg == "--layouts") {
      // argc counts the program name, so 2 means the option is the sole argument.
      if (argc != 2) return false;
      (arg == "--help" ? c.help : arg == "--version" ? c.version : c.layouts) = true;
    } else if (arg == "--check" && a == 1) {
      // --check and --progress both need position 1, so they exclude each other.
      c.check = true;
    } else if (arg == "--json" && a == 2 && c.check) {
      c.json = true;
    } else if (arg == "--progress" && a == 1) {
      c.progress = true;
    } else if (arg == "--history" && !c.check && !history_given && a + 1 < argc) {
      // Stepping over the value keeps the loop from taking it for the folder. With "--progress
      // --history every=5 run", a is 1, then 2 and 3 for the option and its value, then 4 for the
      // folder.
      c.history_every = history_interval(argv[++a]);
      if (c.history_every < 0) return false;
      history_given = true;
    } else if (!arg.empty() && arg[0] != '-' && c.folder == nullptr && a == argc - 1) {
      // The pointer refers into argv, which must outlive c. A folder whose name begins with a dash
      // can still be given as "./-name".
      c.folder = argv[a];
    } else {
      return false;
    }
  }
  return true;
}

namespace {

// Every name the run opens is relative, so running in the folder keeps them all working.
bool enter_run_folder(const char* folder) {
  std::error_code ec;
  // With an error code passed in, a missing or unreadable path gives false instead of an
  // exception.
  if (!std::filesystem::is_directory(folder, ec)) {
    std::fprintf(stderr, "quelm: %s is not a folder\n", folder);
    return false;
  }
  // This moves the whole process. A relative folder is resolved against the old directory, so a
  // second call with the same name would look inside the first.
  std::filesystem::current_path(folder, ec);
  if (ec) {
    // A folder can exist and still refuse entry, for example for lack of permission, so the
    // system's reason is printed.
    std::fprintf(stderr, "quelm: cannot enter the folder %s: %s\n", folder, ec.message().c_str());
    return false;
  }
  return true;
}

}  // namespace

// The directory change comes last, so a refused line or an answered option leaves the process
// where it was.
std::optional<int> take_command_line(int argc, char** argv, CommandLine& line) {
  if (!parse_command_line(argc, argv, line)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The parser lets at most one of these three options through, and without a folder, so the order
  // of the tests doesn't matter.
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
  // Empty differs from a status of 0: run_quelm returns at once on any held value, including the 0
  // of --help.
  return std::nullopt;
}

}  // namespace quelm::inline QUELM_PRECISION_NS
