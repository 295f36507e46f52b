// The command line of quelm (after the program entry has taken --precision off it): what it
// asks for, its usage text, and the answers that need no deck.
#pragma once

#include <optional>

#include "state/real.h"

namespace quelm::inline QUELM_PRECISION_NS {

struct CommandLine {
  bool help = false, version = false, layouts = false, check = false, json = false,
       progress = false;
  const char* folder = nullptr;  // RUN_FOLDER, or null for the working directory
  int history_every = 1;         // --history every=N: a record every N steps; off: 0
};

// Reads the arguments into `line`; false on anything the usage does not allow.
bool parse_command_line(int argc, char** argv, CommandLine& line);

// Takes the command line: prints the usage on a refused line, answers --help, --version and
// --layouts, and enters the run folder. Returns the exit status when that ends the program
// (0 answered, 2 command-line error); otherwise nothing, with `line` saying what to run in the
// working directory, now the run folder.
std::optional<int> take_command_line(int argc, char** argv, CommandLine& line);

}  // namespace quelm::inline QUELM_PRECISION_NS
