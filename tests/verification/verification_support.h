// Helpers of the verification tests: deck text edits by section label, whole runs in a scratch
// folder, and readers of the summary table, the printed balances and the report maps.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"

namespace quelm::testing {

inline std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// Index of the first line at or after `from` that contains `label`.
inline std::size_t line_with(const std::vector<std::string>& lines, std::string_view label,
                             std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i].find(label) != std::string::npos) return i;
  throw std::runtime_error("no line with \"" + std::string(label) + "\"");
}

// The whitespace-separated numbers of a line (a token that is not a number ends the list).
inline std::vector<double> numbers_in(const std::string& line) {
  std::vector<double> values;
  std::istringstream in(line);
  for (std::string token; in >> token;) {
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    if (end == token.c_str() || *end != '\0') break;
    values.push_back(v);
  }
  return values;
}

// Replaces the record `offset` lines below the first line holding `label`.
inline void set_record(std::vector<std::string>& deck, std::string_view label, std::size_t offset,
                       const std::string& record) {
  deck.at(line_with(deck, label) + offset) = record;
}

struct DeckRun {
  RunResult result;
  std::string report;   // printed report, named by the deck's first record
  std::string summary;  // summary table, named by the second
};

inline std::string first_word(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  return word;
}

// Writes `deck` as BE3.DAT into `dir`, runs quelm there (with `args`) and reads its two main
// outputs.
inline DeckRun run_deck(const ScratchDir& dir, const std::string& deck,
                        const std::string& args = "") {
  dir.write("BE3.DAT", deck);
  DeckRun run;
  run.result = run_quelm_in(dir.path(), args);
  const auto lines = lines_of(deck);
  if (run.result.status == 0) {
    run.report = dir.read(first_word(lines.at(0)));
    run.summary = dir.read(first_word(lines.at(1)));
  }
  return run;
}

// Summary table columns, in their printed order.
enum SummaryColumn {
  kStep,
  kTime,
  kAvgPressure,
  kOilRate,
  kCumOil,
  kGasRate,
  kCumGas,
  kOilRecovery,
  kWaterRate,
  kCumWater,
  kWaterOilRatio,
  kWaterInjectedPv,
  kWaterInjectionRate,
  kSummaryColumns
};
using SummaryRow = std::array<double, kSummaryColumns>;

inline std::vector<SummaryRow> summary_rows(const std::string& summary) {
  std::vector<SummaryRow> rows;
  for (const auto& line : lines_of(summary)) {
    const auto v = numbers_in(line);
    if (v.size() != kSummaryColumns) continue;
    SummaryRow row{};
    for (int c = 0; c < kSummaryColumns; ++c) row[c] = v[c];
    rows.push_back(row);
  }
  return rows;
}

// The oil, gas and water material balances (percent) of every summary block of a report.
inline std::vector<std::array<double, 3>> printed_balances(const std::string& report) {
  static constexpr const char* kLabels[3] = {"OIL MATERIAL BALANCE (%)", "GAS MATERIAL BALANCE (%)",
                                             "WATER MATERIAL BALANCE (%)"};
  std::vector<std::array<double, 3>> blocks;
  for (const auto& line : lines_of(report)) {
    if (line.find(kLabels[0]) == std::string::npos) continue;
    std::array<double, 3> b{};
    for (int phase = 0; phase < 3; ++phase) {
      const std::size_t at = line.find(kLabels[phase]);
      const std::size_t eq = line.find('=', at);
      if (at == std::string::npos || eq == std::string::npos)
        throw std::runtime_error("unreadable balance line: " + line);
      // An E10.4 field; stars (overflow) do not parse and count as an unbounded balance.
      const std::string field = line.substr(eq + 1, 10);
      char* end = nullptr;
      const double v = std::strtod(field.c_str(), &end);
      b[phase] = end == field.c_str() ? HUGE_VAL : v;
    }
    blocks.push_back(b);
  }
  return blocks;
}

// Every printing of the map under `heading`: its first `count` values each time (layer header
// lines "K = n" are skipped).
inline std::vector<std::vector<double>> report_maps(const std::string& report,
                                                    std::string_view heading, std::size_t count) {
  std::vector<std::vector<double>> maps;
  const auto lines = lines_of(report);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(heading) == std::string::npos) continue;
    std::vector<double> values;
    for (std::size_t j = i + 1; j < lines.size() && values.size() < count; ++j) {
      if (lines[j].find("K =") != std::string::npos) continue;
      for (double v : numbers_in(lines[j])) values.push_back(v);
      if (!lines[j].empty() && numbers_in(lines[j]).empty() &&
          lines[j].find_first_not_of(' ') != std::string::npos)
        break;  // next heading
    }
    values.resize(std::min(values.size(), count));
    maps.push_back(values);
  }
  return maps;
}

inline std::string source_deck(const std::string& relative) {
  return read_file(source_dir() / relative);
}

// A quelm process started in `dir` (with one option, or none), its standard output and error
// in the files .stdout and .stderr there; killed and reaped if the test leaves before it has
// waited for it.
class Child {
 public:
  explicit Child(const ScratchDir& dir, const char* option = nullptr) : pid_(fork()) {
    if (pid_ != 0) return;
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    const int out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execl(QUELM_BINARY, QUELM_BINARY, option, static_cast<char*>(nullptr));
    _exit(127);
  }
  ~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }
  void signal(int sig) const { kill(pid_, sig); }
  bool running() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) == 0) return pid_ > 0;
    pid_ = 0;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return false;
  }
  // The exit status, or minus the signal that ended the process.
  int wait() {
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = 0;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    return status_;
  }

 private:
  pid_t pid_;
  int status_ = -1;
};

}  // namespace quelm::testing
