// A scratch folder made the working directory (snapshots and the restart deck are written
// there by name), a fresh state of NX x 1 x NZ blocks and a printed report beside it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/simulation_state.h"
#include "recordio/recordio.h"
#include "support/test_support.h"

namespace quelm::output_test {

// Lines of a written file without their CR LF ends.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    pos = nl + 1;
  }
  return out;
}

// Blank-separated numbers of a line, as a list-directed reader would take them.
inline std::vector<double> numbers_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> out;
  double v = 0;
  while (in >> v) out.push_back(v);
  return out;
}

class OutputTest : public ::testing::Test {
 protected:
  OutputTest() : s(std::make_unique<Domain>()) {
    previous_dir = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
  }
  ~OutputTest() override { std::filesystem::current_path(previous_dir); }

  void set_grid(int nx, int nz) {
    s->NX = nx;
    s->NY = 1;
    s->NZ = nz;
  }

  // Report lines written so far (the unit is opened on first use).
  recordio::OutputUnit& report() {
    if (!report_unit.is_open()) report_unit.open("REPORT.OUT", recordio::Status::kUnknown);
    return report_unit;
  }
  std::vector<std::string> report_lines() {
    report_unit.flush();
    return lines_of(dir.read("REPORT.OUT"));
  }

  quelm::testing::ScratchDir dir;
  std::filesystem::path previous_dir;
  std::unique_ptr<Domain> s;
  recordio::OutputUnit report_unit;
};

}  // namespace quelm::output_test
