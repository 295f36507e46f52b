// The argument rules of the command line (--precision is taken off by the program entry): what
// each accepted line asks for, and the lines refused with the usage.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "driver/command_line.h"

namespace quelm {
namespace {

// Parses `args` as the arguments after the program name; `words` holds the argument texts,
// which the parsed line points into (its folder), for as long as the line is read.
bool parse(std::initializer_list<const char*> args, CommandLine& line,
           std::vector<std::string>& words) {
  words.assign({"quelm"});
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return parse_command_line(static_cast<int>(words.size()), argv.data(), line);
}

std::string asked(const CommandLine& c) {
  std::string s;
  for (const auto& [on, name] : {std::pair{c.help, "help"},
                                 {c.version, "version"},
                                 {c.layouts, "layouts"},
                                 {c.check, "check"},
                                 {c.json, "json"},
                                 {c.progress, "progress"}})
    if (on) s += std::string(name) + " ";
  if (c.history_every != 1) s += "history " + std::to_string(c.history_every) + " ";
  if (c.folder != nullptr) s += std::string("in ") + c.folder;
  return s;
}

TEST(CommandLineRules, EachAcceptedLineAsksForItsRun) {
  struct Case {
    std::initializer_list<const char*> args;
    const char* asked;
  };
  const Case cases[] = {
      {{}, ""},
      {{"run1"}, "in run1"},
      {{"--check"}, "check "},
      {{"--check", "--json"}, "check json "},
      {{"--check", "--json", "run1"}, "check json in run1"},
      {{"--check", "run1"}, "check in run1"},
      {{"--progress"}, "progress "},
      {{"--progress", "run1"}, "progress in run1"},
      {{"--history", "every=25"}, "history 25 "},
      {{"--history", "off", "run1"}, "history 0 in run1"},
      {{"--progress", "--history", "every=1", "run1"}, "progress in run1"},
      {{"--help"}, "help "},
      {{"--version"}, "version "},
      {{"--layouts"}, "layouts "},
  };
  for (const Case& c : cases) {
    CommandLine line;
    std::vector<std::string> words;
    ASSERT_TRUE(parse(c.args, line, words)) << c.asked;
    EXPECT_EQ(asked(line), c.asked);
  }
}

// Options have fixed places: --check and --progress first, --json right after --check, the
// folder last; --help, --version and --layouts alone.
TEST(CommandLineRules, RefusesOptionsOutOfPlaceAndAnythingElse) {
  const std::initializer_list<const char*> refused[] = {
      {"--json"},
      {"--json", "--check"},
      {"--check", "--check"},
      {"--progress", "--check"},
      {"--check", "--progress"},
      {"--progress", "--json"},
      {"run1", "--check"},
      {"run1", "run2"},
      {"--check", "run1", "--json"},
      {"--check", "--json", "--json"},
      {"--help", "run1"},
      {"run1", "--version"},
      {"--layouts", "--check"},
      {"-h"},
      {"-"},
      {""},
      {"--bogus"},
      {"--check=json"},
      {"--history"},
      {"--history", "every=0"},
      {"--history", "every=1x"},
      {"--history", "every=-3"},
      {"--history", "on"},
      {"--history", "off", "--history", "off"},
      {"--check", "--history", "off"},
      {"run1", "--history", "off"},
  };
  for (const auto& args : refused) {
    CommandLine line;
    std::string shown;
    for (const char* a : args) shown += std::string("'") + a + "' ";
    std::vector<std::string> words;
    EXPECT_FALSE(parse(args, line, words)) << shown;
  }
}

}  // namespace
}  // namespace quelm
