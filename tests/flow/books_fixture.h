// Small grids with tiny tables for the step-control, fluid-book and saturation tests.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "recordio/recordio.h"
#include "state/simulation_state.h"
#include "support/test_support.h"

namespace quelm::books_test {

template <std::size_t N>
inline void set_column(std::array<float, N>& column, std::initializer_list<float> values) {
  int r = 0;
  for (float v : values) column[r++] = v;
}

// Backward-difference slope columns, as the table reader leaves them.
template <class Table, std::size_t N>
inline void set_slope(const Table& t, const std::array<float, N>& y, std::array<float, N>& d) {
  for (int r = 1; r < t.n; ++r) d[r] = (y[r] - y[r - 1]) / (t.P[r] - t.P[r - 1]);
}

// NX x 1 x NZ blocks of 100 x 10 x 5 ft, porosity 0.2 (pore volume 1000 ft3 once converted);
// dead oil with BO 1.0, water BW 1.0, gas BG 0.01, no rock compressibility and no capillary
// pressure; SOR = SWR = 0.1. Tests change what they need.
inline std::unique_ptr<Domain> make_domain(int nx, int nz, int ny = 1) {
  auto s = std::make_unique<Domain>();
  if (ny != 1) size_state(*s, nx, ny, nz);
  s->NX = nx;
  s->NY = ny;
  s->NZ = nz;
  s->DX.fill(100.0f);
  s->DY.fill(10.0f);
  s->DZ.fill(5.0f);
  s->PHI().fill(0.2f);
  s->oil.n = 2;
  set_column(s->oil.P, {0.0f, 5000.0f});
  set_column(s->oil.BO, {1.0f, 1.0f});
  s->water.n = 2;
  set_column(s->water.P, {0.0f, 5000.0f});
  set_column(s->water.BW, {1.0f, 1.0f});
  s->gas.n = 2;
  set_column(s->gas.P, {0.0f, 5000.0f});
  set_column(s->gas.BG, {0.01f, 0.01f});
  s->rockfluid.n = 2;
  set_column(s->rockfluid.SAT, {0.0f, 1.01f});
  s->SOR = 0.1f;
  s->SWR = 0.1f;
  s->RHOW = 62.4f;
  s->PBUB.fill(1000.0f);
  s->P.fill(2000.0f);
  s->POLD.fill(2000.0f);
  s->CBBL = 0.1780944f;
  s->GRAV = 0.0034722222f;
  s->DELT = 1.0f;
  s->N = 1;
  return s;
}

// Live oil: BO 1.0-1.3 and RSO 0-60 (stored units) linear over 0-3000 psia, gas BG 0.01.
inline void make_live_oil(Domain& s) {
  s.oil.n = 4;
  set_column(s.oil.P, {0.0f, 1000.0f, 2000.0f, 3000.0f});
  set_column(s.oil.BO, {1.0f, 1.1f, 1.2f, 1.3f});
  set_column(s.oil.RSO, {0.0f, 20.0f, 40.0f, 60.0f});
  set_slope(s.oil, s.oil.BO, s.oil.DBODP);
  set_slope(s.oil, s.oil.RSO, s.oil.DRSODP);
}

// Sets a grid array from values listed I fastest, then K.
inline void set_blocks(Grid& g, const Domain& s, std::initializer_list<float> values) {
  auto it = values.begin();
  for (int k = 1; k <= s.NZ; ++k)
    for (int i = 1; i <= s.NX && it != values.end(); ++i) g(i, 1, k) = *it++;
}

inline void set_start_of_step(Domain& s, float so, float sw, float sg) {
  s.SO.fill(so);
  s.SW.fill(sw);
  s.SG.fill(sg);
  s.SOOLD.fill(so);
  s.SWOLD.fill(sw);
  s.SGOLD.fill(sg);
}

// Runs `write` against a report file in a scratch folder and returns what it holds (CR LF).
template <class Write>
inline std::string capture_report(Write write) {
  quelm::testing::ScratchDir dir;
  const std::string path = (dir.path() / "REPORT.OUT").string();
  {
    recordio::OutputUnit report;
    report.open(path, recordio::Status::kUnknown);
    write(report);
    report.close();
  }
  return dir.read("REPORT.OUT");
}

}  // namespace quelm::books_test
