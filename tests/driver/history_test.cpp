// HISTORY.CSV of whole runs: its cumulatives are the sums of its step values, it agrees with the
// summary table and the restart deck at their printed precision, the nutrient and microbe books
// close at every record, and --history thins it or turns it off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace quelm::testing {
namespace {

namespace fs = std::filesystem;

// The records with the header of each: a new header starts where the well set changes.
struct History {
  std::vector<std::vector<std::string>> headers;
  std::vector<std::size_t> header_of;  // per record
  std::vector<std::vector<double>> rows;
  std::vector<std::string> text;  // each record as written
  const std::vector<std::string>& names(std::size_t row) const {
    return headers.at(header_of.at(row));
  }
  bool has(std::size_t row, const std::string& name) const {
    const std::vector<std::string>& n = names(row);
    return std::find(n.begin(), n.end(), name) != n.end();
  }
  double at(std::size_t row, const std::string& name) const {
    const std::vector<std::string>& n = names(row);
    const auto c = std::find(n.begin(), n.end(), name);
    if (c == n.end()) {
      ADD_FAILURE() << "no column " << name;
      return 0;
    }
    return rows.at(row).at(static_cast<std::size_t>(c - n.begin()));
  }
};

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
  return fields;
}

History read_history(const ScratchDir& dir) {
  History h;
  for (const std::string& line : lines_of(dir.read("HISTORY.CSV"))) {
    const std::vector<std::string> fields = split(line);
    if (line.starts_with("step,")) {
      h.headers.push_back(fields);
      continue;
    }
    EXPECT_FALSE(h.headers.empty());
    EXPECT_EQ(fields.size(), h.headers.back().size()) << line;
    std::vector<double> row;
    for (const std::string& f : fields) row.push_back(std::strtod(f.c_str(), nullptr));
    h.rows.push_back(row);
    h.header_of.push_back(h.headers.size() - 1);
    h.text.push_back(line);
  }
  return h;
}

// A run of a deck from the source tree in a fresh folder, with its options file.
struct DeckRun {
  ScratchDir dir;
  RunResult result;
  History history;
  DeckRun(const fs::path& folder, const std::string& extra = "") {
    fs::copy_file(source_dir() / folder / "BE3.DAT", dir.path() / "BE3.DAT");
    std::string options = extra;
    if (fs::exists(source_dir() / folder / "options"))
      options += " " + lines_of(read_file(source_dir() / folder / "options")).at(0);
    result = run_quelm_in(dir.path(), options);
    EXPECT_EQ(result.status, 0) << result.err;
    if (dir.exists("HISTORY.CSV")) history = read_history(dir);
  }
};

bool close(double a, double b, double relative, double absolute = 0) {
  return std::fabs(a - b) <= absolute + relative * std::max(std::fabs(a), std::fabs(b));
}

// Each well's cumulatives are its rates times the step sizes, summed; its masses the effluent
// or injected concentrations times its water, summed.
// `single`: the run's reals are floats, and the step size, a real, reads back as a float.
void expect_cumulatives_are_step_sums(const History& h, bool single) {
  std::map<std::string, double> sums;  // by cumulative column
  int checked = 0;
  for (std::size_t r = 0; r < h.rows.size(); ++r)
    for (const std::string& name : h.names(r))
      for (const auto& [rate, cumulative] :
           std::map<std::string, std::string>{{"oil rate (STB/D)", "oil cumulative (STB)"},
                                              {"water rate (STB/D)", "water cumulative (STB)"},
                                              {"gas rate (MSCF/D)", "gas cumulative (MSCF)"}}) {
        if (!name.ends_with(" " + rate)) continue;
        const std::string total = name.substr(0, name.size() - rate.size()) + cumulative;
        double& sum = sums[total];
        const double dt = h.at(r, "step size (d)");
        sum += h.at(r, name) * (single ? double(static_cast<float>(dt)) : dt);
        ASSERT_TRUE(close(sum, h.at(r, total), 1e-12, 1e-300)) << total << " at " << h.text[r];
        ++checked;
      }
  EXPECT_GT(checked, 0);
}

// Every record closes both books to round-off: the reals' of the run.
void expect_books_close(const History& h, double bound_percent) {
  ASSERT_FALSE(h.rows.empty());
  for (std::size_t r = 0; r < h.rows.size(); ++r) {
    ASSERT_LE(std::fabs(h.at(r, "nutrient balance error (%)")), bound_percent) << h.text[r];
    ASSERT_LE(std::fabs(h.at(r, "microbes balance error (%)")), bound_percent) << h.text[r];
  }
}

// Summary lines: N TIME PRES OIL-RATE CUM-OIL GAS-RATE CUM-GAS REC WATER-RATE CUM-WATER WOR PV.
void expect_summary_agrees(const DeckRun& run, const std::string& summary_name,
                           const std::string& producer) {
  const History& h = run.history;
  std::map<long, std::size_t> by_step;
  for (std::size_t r = 0; r < h.rows.size(); ++r) by_step[std::lround(h.at(r, "step"))] = r;
  int compared = 0;
  for (const std::string& line : lines_of(run.dir.read(summary_name))) {
    std::stringstream in(line);
    std::vector<std::string> f;
    for (std::string w; in >> w;) f.push_back(w);
    if (f.size() < 12 || f[0].find_first_not_of("0123456789") != std::string::npos) continue;
    const auto row = by_step.find(std::stol(f[0]));
    ASSERT_NE(row, by_step.end()) << line;
    const std::size_t r = row->second;
    // Half a unit of the printed last decimal, and the single-precision sums of the table.
    auto agrees = [&](const std::string& printed, double value) {
      const std::size_t dot = printed.find('.');
      const int decimals = dot == std::string::npos ? 0 : int(printed.size() - dot - 1);
      return close(std::stod(printed), value, 2e-6, 0.5 * std::pow(10.0, -decimals) * 1.0001);
    };
    EXPECT_TRUE(agrees(f[1], h.at(r, "time (d)"))) << line;
    EXPECT_TRUE(agrees(f[2], h.at(r, "average pressure (psia)"))) << line;
    if (h.has(r, producer + " oil cumulative (STB)")) {
      EXPECT_TRUE(agrees(f[4], h.at(r, producer + " oil cumulative (STB)"))) << line;
      EXPECT_TRUE(agrees(f[9], h.at(r, producer + " water cumulative (STB)"))) << line;
    }
    EXPECT_TRUE(agrees(f[11], h.at(r, "pore volumes injected (PV)"))) << line;
    ++compared;
  }
  EXPECT_GT(compared, 3);
}

TEST(History, CoreFloodSumsClosesAndAgreesWithTheSummaryAndTheRestartDeck) {
  const DeckRun run("examples/microbial_core_double");
  const History& h = run.history;
  ASSERT_GT(h.rows.size(), 100u);
  // One record per accepted step, the step numbers in order.
  for (std::size_t r = 0; r < h.rows.size(); ++r) EXPECT_EQ(h.at(r, "step"), double(r + 1));
  expect_cumulatives_are_step_sums(h, false);
  expect_books_close(h, 1e-9);
  expect_summary_agrees(run, "MCDBL.SUM", "PR-50");
  // The pressure drop across the core at the end: the restart deck's first and last block
  // pressures, two decimals each.
  const std::vector<std::string> restart = lines_of(run.dir.read("RESTAR3C.DAT"));
  std::size_t at = 0;
  while (at < restart.size() && !restart[at].starts_with("RESTART RUN")) ++at;
  ASSERT_LT(at + 6, restart.size());
  std::stringstream first(restart[at + 2]), last(restart[at + 6]);
  double p1 = 0, p50 = 0;
  first >> p1;
  for (double p; last >> p;) p50 = p;
  const double dp = h.at(h.rows.size() - 1, "injector-producer pressure difference (psi)");
  EXPECT_NEAR(dp, p1 - p50, 0.0100001);
  EXPECT_GT(dp, 0.3);
  // The microbes the producer gave are its effluent concentrations times its water.
  double produced = 0;
  for (std::size_t r = 0; r < h.rows.size(); ++r)
    if (h.has(r, "PR-50 water rate (STB/D)"))
      produced += h.at(r, "PR-50 microbes produced concentration (mg/ml)") *
                  h.at(r, "PR-50 water rate (STB/D)") * h.at(r, "step size (d)") / 0.1780944 *
                  28.316846592;
  EXPECT_TRUE(close(produced, h.at(h.rows.size() - 1, "PR-50 microbes produced (g)"), 1e-3));
  EXPECT_GT(produced, 0);
  EXPECT_EQ(run.result.err.find("balance"), std::string::npos) << run.result.err;
}

// Single precision: a line core and a layered cross-section close their books to the reals'
// round-off at every record, the end terms their own item.
TEST(History, BooksCloseOnACoreAndACrossSection) {
  for (const char* folder : {"tests/decks/microbial_coreflood", "examples/layered_xsection"}) {
    SCOPED_TRACE(folder);
    const DeckRun run(folder);
    expect_books_close(run.history, 1e-4);
    expect_cumulatives_are_step_sums(run.history, true);
    const std::size_t last = run.history.rows.size() - 1;
    EXPECT_NE(run.history.at(last, "microbes end terms (g)"), 0);
    EXPECT_GT(run.history.at(last, "microbes retained (g)"), 0);
    EXPECT_GT(run.history.at(last, "nutrient consumed (g)"), 0);
  }
  const DeckRun run("tests/decks/microbial_coreflood");
  expect_summary_agrees(run, "MCORE.SUM", "PR-25");
}

TEST(History, EveryNthStepTheLastAlwaysOrNone) {
  const DeckRun every("tests/decks/microbe_line", "--history every=7");
  const DeckRun all("tests/decks/microbe_line");
  const History& h = every.history;
  ASSERT_GT(all.history.rows.size(), 14u);
  const std::size_t n = all.history.rows.size();
  ASSERT_EQ(h.rows.size(), n / 7 + (n % 7 != 0 ? 1 : 0));
  for (std::size_t r = 0; r + 1 < h.rows.size(); ++r)
    EXPECT_EQ(h.text[r], all.history.text[7 * r + 6]);  // the same records, digit for digit
  EXPECT_EQ(h.text.back(), all.history.text.back());

  const DeckRun off("tests/decks/microbe_line", "--history off");
  EXPECT_FALSE(off.dir.exists("HISTORY.CSV"));
  // The documented outputs do not depend on the history.
  for (const char* name : {"OTNAM.TXT", "MICL.OUT", "MICL.SUM"}) {
    ASSERT_TRUE(all.dir.exists(name)) << name;
    EXPECT_EQ(off.dir.read(name), all.dir.read(name)) << name;
  }
}

TEST(History, NeverFollowsASymbolicLink) {
  ScratchDir dir;
  fs::copy_file(source_dir() / "tests/decks/microbe_line/BE3.DAT", dir.path() / "BE3.DAT");
  dir.write("target", "kept\n");
  fs::create_symlink("target", dir.path() / "HISTORY.CSV");
  const RunResult run = run_quelm_in(dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("HISTORY.CSV"), std::string::npos) << run.err;
  EXPECT_EQ(dir.read("target"), "kept\n");
}

}  // namespace
}  // namespace quelm::testing
