// Small states for the transport tests: a line of blocks of 1 ft cubes, porosity 0.5, water
// saturation 0.8, one-day steps, unit dispersion, and inert microbes unless a test says otherwise.
#pragma once

#include <memory>

#include "state/simulation_state.h"

namespace quelm::testing {

inline std::unique_ptr<Domain> make_line(int nx, int nz) {
  auto s = std::make_unique<Domain>();
  s->NX = nx;
  s->NY = 1;
  s->NZ = nz;
  s->N = 1;
  s->DELT = 1.0f;
  for (int k = 1; k <= nz; ++k) {
    for (int i = 1; i <= nx; ++i) {
      s->DX(i, 1, k) = s->DY(i, 1, k) = s->DZ(i, 1, k) = 1.0f;
      s->PHIO(i, 1, k) = 0.5f;
      s->SW(i, 1, k) = 0.8f;
    }
  }
  for (int d = 1; d <= 3; ++d) s->DISP(d, 1) = s->DISP(d, 2) = 1.0f;
  s->RHOMIC = 1.0f;
  s->YIELD = 1.0f;
  s->KHALF = 1.0f;
  return s;
}

// The same blocks on a grid of NX x NY x NZ, the state sized for it.
inline std::unique_ptr<Domain> make_grid(int nx, int ny, int nz) {
  auto s = make_line(1, 1);
  size_state(*s, nx, ny, nz);
  s->NX = nx;
  s->NY = ny;
  s->NZ = nz;
  for (int k = 1; k <= nz; ++k)
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) {
        s->DX(i, j, k) = s->DY(i, j, k) = s->DZ(i, j, k) = 1.0f;
        s->PHIO(i, j, k) = 0.5f;
        s->SW(i, j, k) = 0.8f;
      }
  for (int d = 1; d <= 3; ++d) s->DISP(d, 1) = s->DISP(d, 2) = 1.0f;
  return s;
}

}  // namespace quelm::testing
