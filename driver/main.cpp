// Program entry: takes --precision off the command line and runs the chosen build of the
// simulator (single precision unless asked) with the remaining arguments.
#include <cstdio>
#include <string_view>
#include <vector>

#include "driver/interruption.h"

// The two builds of the simulation, one per precision (see state/real.h).
namespace quelm::single_precision {
int run_quelm(int argc, char** argv);
}
namespace quelm::double_precision {
int run_quelm(int argc, char** argv);
}

int main(int argc, char** argv) {
  // Only the program itself takes over the stop signals; a host calling run_quelm in-process
  // (the deck fuzzer) keeps its own.
  quelm::catch_stop_signals();
  bool double_precision = false;
  std::vector<char*> rest{argv[0]};
  for (int a = 1; a < argc; ++a) {
    const std::string_view arg = argv[a];
    std::string_view value;
    if (arg == "--precision") {
      if (a + 1 < argc) value = argv[++a];
    } else if (arg.starts_with("--precision=")) {
      value = arg.substr(12);
    } else {
      rest.push_back(argv[a]);
      continue;
    }
    if (value != "single" && value != "double") {
      std::fprintf(stderr, "quelm: --precision takes single or double, found \"%.*s\"\n",
                   static_cast<int>(value.size()), value.data());
      // The entry refuses the option it does not know with the usage and exit status 2.
      char* refused[] = {argv[0], argv[a], nullptr};
      return quelm::single_precision::run_quelm(2, refused);
    }
    double_precision = value == "double";
  }
  const int n = static_cast<int>(rest.size());
  rest.push_back(nullptr);
  return double_precision ? quelm::double_precision::run_quelm(n, rest.data())
                          : quelm::single_precision::run_quelm(n, rest.data());
}
