// Whole runs: every folder under tests/decks/ holds a deck (BE3.DAT), a README.md line on what
// it shows, and expected/ with every file the run must write; a file `options` holds the
// command-line options of the run (--precision double), when it has any. The run's files are
// compared with the expected ones: the layout character for character, numbers within a small
// relative tolerance (a last-digit rounding may move with the compiler), nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace quelm::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Numbers as the report prints them: optional sign, digits with a point (or a point and
// digits), optional exponent with its sign. Returns the length of the number at p, or 0.
std::size_t number_at(const std::string& line, std::size_t p) {
  const auto digit = [&](std::size_t i) {
    return i < line.size() && line[i] >= '0' && line[i] <= '9';
  };
  std::size_t q = p;
  if (q < line.size() && (line[q] == '-' || line[q] == '+')) ++q;
  if (digit(q)) {
    while (digit(q)) ++q;
    if (q < line.size() && line[q] == '.') ++q;
    while (digit(q)) ++q;
  } else if (q < line.size() && line[q] == '.' && digit(q + 1)) {
    ++q;
    while (digit(q)) ++q;
  } else {
    return 0;
  }
  if (q + 2 < line.size() && (line[q] == 'E' || line[q] == 'e' || line[q] == 'D') &&
      (line[q + 1] == '-' || line[q + 1] == '+') && digit(q + 2)) {
    q += 2;
    while (digit(q)) ++q;
  }
  return q - p;
}

struct Tokens {
  std::string skeleton;        // the line with every number replaced by '#'
  std::vector<double> values;  // the numbers in order
  std::vector<int> decimals;   // digits after the point (for the last-digit allowance)
};

Tokens tokenize(const std::string& line) {
  Tokens t;
  std::size_t last = 0;
  for (std::size_t p = 0; p < line.size();) {
    const std::size_t length = number_at(line, p);
    if (length == 0) {
      ++p;
      continue;
    }
    t.skeleton += line.substr(last, p - last);
    t.skeleton += std::string(length, '#');
    std::string num = line.substr(p, length);
    std::replace(num.begin(), num.end(), 'D', 'E');
    t.values.push_back(std::stod(num));
    const std::size_t point = num.find('.');
    const std::size_t exp = num.find_first_of("Ee");
    int decimals = 0;
    if (point != std::string::npos)
      decimals = static_cast<int>((exp == std::string::npos ? num.size() : exp) - point - 1);
    t.decimals.push_back(exp == std::string::npos ? decimals : -1);
    p += length;
    last = p;
  }
  t.skeleton += line.substr(last);
  return t;
}

bool numbers_close(double a, double b, int decimals) {
  if (a == b) return true;
  const double scale = std::max(std::fabs(a), std::fabs(b));
  if (std::fabs(a - b) <= 2e-4 * scale) return true;
  // A fixed-point field may move by one unit of its last printed digit.
  return decimals >= 0 && std::fabs(a - b) <= 1.01 * std::pow(10.0, -decimals);
}

// Compares one written file with its expected copy; returns a description of the first
// difference, or an empty string.
std::string compare_files(const std::string& expected, const std::string& actual) {
  const auto exp_lines = split_lines(expected);
  const auto act_lines = split_lines(actual);
  const std::size_t n = std::min(exp_lines.size(), act_lines.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (exp_lines[i] == act_lines[i]) continue;
    const Tokens e = tokenize(exp_lines[i]);
    const Tokens a = tokenize(act_lines[i]);
    bool same = e.skeleton == a.skeleton && e.values.size() == a.values.size();
    for (std::size_t v = 0; same && v < e.values.size(); ++v)
      same = numbers_close(e.values[v], a.values[v], e.decimals[v]);
    if (!same)
      return "line " + std::to_string(i + 1) + "\n  expected: " + exp_lines[i] +
             "\n  actual:   " + act_lines[i];
  }
  if (exp_lines.size() != act_lines.size())
    return "line count " + std::to_string(act_lines.size()) + ", expected " +
           std::to_string(exp_lines.size());
  return "";
}

std::vector<std::string> deck_cases() {
  std::vector<std::string> cases;
  for (const auto& entry : fs::directory_iterator(source_dir() / "tests" / "decks"))
    if (entry.is_directory() && fs::exists(entry.path() / "BE3.DAT"))
      cases.push_back(entry.path().filename().string());
  std::sort(cases.begin(), cases.end());
  return cases;
}

class DeckRun : public ::testing::TestWithParam<std::string> {};

TEST_P(DeckRun, WritesTheExpectedFiles) {
  const fs::path folder = source_dir() / "tests" / "decks" / GetParam();
  ASSERT_TRUE(fs::exists(folder / "README.md")) << "each case says what it shows";
  ASSERT_TRUE(fs::exists(folder / "expected")) << "each case has its expected outputs";
  ScratchDir dir;
  fs::copy_file(folder / "BE3.DAT", dir.path() / "BE3.DAT");
  std::string options;
  if (fs::exists(folder / "options")) options = lines_of(read_file(folder / "options")).at(0);
  const RunResult run = run_quelm_in(dir.path(), options);
  // Every case resolves its flow: no precision or tolerance warning.
  EXPECT_EQ(run.err.find("pressure differences between neighbouring blocks"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("pressure-solve tolerance"), std::string::npos) << run.err;
  const fs::path expected_status = folder / "expected" / "exit_status";
  const int status = fs::exists(expected_status) ? std::stoi(read_file(expected_status)) : 0;
  EXPECT_EQ(run.status, status) << run.err;

  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    // The history file lies beside the documented outputs; its own tests check it.
    if (const fs::path name = entry.path().filename(); name != "BE3.DAT" && name != "HISTORY.CSV")
      written.push_back(name.string());
  // A case without expected/stderr must be silent there: no warning, no end-reason line.
  if (!fs::exists(folder / "expected" / "stderr")) {
    EXPECT_EQ(run.err, "") << "stderr";
  }
  std::vector<std::string> expected_files;
  for (const auto& entry : fs::directory_iterator(folder / "expected")) {
    const std::string name = entry.path().filename().string();
    if (name == "exit_status") continue;
    if (name == "stdout") {
      EXPECT_EQ(run.out, read_file(entry.path())) << name;
      continue;
    }
    if (name == "stderr") {  // warnings carry figures: the same last-digit allowance
      const std::string diff = compare_files(read_file(entry.path()), run.err);
      EXPECT_EQ(diff, "") << GetParam() << "/stderr: " << diff;
      continue;
    }
    expected_files.push_back(name);
    ASSERT_TRUE(dir.exists(name)) << name << " was not written";
    const std::string diff = compare_files(read_file(entry.path()), dir.read(name));
    EXPECT_EQ(diff, "") << GetParam() << "/" << name << ": " << diff;
  }
  std::sort(written.begin(), written.end());
  std::sort(expected_files.begin(), expected_files.end());
  EXPECT_EQ(written, expected_files) << "the run wrote other files than expected";
}

INSTANTIATE_TEST_SUITE_P(Decks, DeckRun, ::testing::ValuesIn(deck_cases()),
                         [](const auto& info) { return info.param; });

TEST(OutputComparison, AllowsLastDigitRoundingOnly) {
  EXPECT_EQ(compare_files(" X =   1.25\r\n", " X =   1.26\r\n"), "");
  EXPECT_NE(compare_files(" X =   1.25\r\n", " X =   1.28\r\n"), "");
  EXPECT_NE(compare_files(" X =   1.25\r\n", " Y =   1.25\r\n"), "");
  EXPECT_NE(compare_files(" X =  1.25\r\n", " X =   1.25\r\n"), "");
  EXPECT_EQ(compare_files(" .1234E+02\r\n", " .1234E+02\r\n"), "");
  EXPECT_NE(compare_files("a\r\nb\r\n", "a\r\n"), "");
}

}  // namespace
}  // namespace quelm::testing
