// A tiny state for the pressure tests: straight-line tables and unit formation volume factors.
#pragma once

#include <string>

#include "pressure/pressure.h"
#include "state/simulation_state.h"
#include "support/test_support.h"

namespace quelm::pressure_test {

// KRO = SO, KRW = SW, KRG = SG (two-row tables), no capillary pressure unless a test sets it;
// MUO 1, MUW 0.5, MUG 0.02 cp; RSO 0.1, RSW 0; BOB = BWB = 1, BGB = 0.005.
inline void fill_tiny_fluids(Domain& s, int nx, int nz) {
  s.NX = nx;
  s.NY = 1;
  s.NZ = nz;
  RockFluidTable& rf = s.rockfluid;
  rf.n = 2;
  rf.SAT = {0.0f, 1.0f};
  rf.KRO = {0.0f, 1.0f};
  rf.KRW = {0.0f, 1.0f};
  rf.KRG = {0.0f, 1.0f};
  s.oil.n = 2;
  s.oil.P = {0.0f, 10000.0f};
  s.oil.MUO = {1.0f, 1.0f};
  s.oil.BO = {1.0f, 1.0f};
  s.oil.RSO = {0.1f, 0.1f};
  s.water.n = 2;
  s.water.P = {0.0f, 10000.0f};
  s.water.MUW = {0.5f, 0.5f};
  s.water.BW = {1.0f, 1.0f};
  s.gas.n = 2;
  s.gas.P = {0.0f, 10000.0f};
  s.gas.MUG = {0.02f, 0.02f};
  s.gas.BG = {0.005f, 0.005f};
  s.RHOO = 50.0f;
  s.RHOW = 62.4f;
  s.RHOG = 0.05f;
  for (int k = 1; k <= nz; ++k)
    for (int i = 1; i <= nx; ++i) {
      s.P(i, 1, k) = 1000.0f;
      s.PBUB(i, 1, k) = 5000.0f;
      s.SO(i, 1, k) = 0.6f;
      s.SW(i, 1, k) = 0.3f;
      s.SG(i, 1, k) = 0.1f;
      s.BOB(i, 1, k) = 1.0f;
      s.BWB(i, 1, k) = 1.0f;
      s.BGB(i, 1, k) = 0.005f;
      s.ELEV(i, 1, k) = 100.0f;
    }
}

// Everything one output statement sequence wrote, read back from a scratch file.
template <class Write>
std::string capture_report(Write&& write) {
  quelm::testing::ScratchDir dir;
  const std::string name = (dir.path() / "report.txt").string();
  {
    recordio::OutputUnit report;
    report.open(name, recordio::Status::kUnknown);
    write(report);
    report.close();
  }
  return quelm::testing::read_file(name);
}

}  // namespace quelm::pressure_test
