// A scratch folder made the working directory (snapshots and the restart deck are written
// there by name), a fresh state of NX x 1 x NZ blocks and a printed report beside it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "recordio/recordio.h"
#include "state/simulation_state.h"
#include "support/test_support.h"

namespace quelm::output_test {

using testing::lines_of;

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
