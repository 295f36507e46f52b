// The resolution of the flowing faces' pressure differences by single-precision reals, and the
// warning it gives.
#include "pressure/pressure_resolution.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quelm {
namespace {

// A line of nx blocks (nz layers) whose pressure falls by `dp` psi per block from `p1`, every
// face open, an injector's source term in block 1.
std::unique_ptr<Domain> line(int nx, int nz, double p1, double dp) {
  auto s = std::make_unique<Domain>();
  size_state(*s, nx, 1, nz);
  s->NX = nx;
  s->NY = 1;
  s->NZ = nz;
  s->NVW = 1;
  s->TOL = 0.001f;
  for (int k = 1; k <= nz; ++k)
    for (int i = 1; i <= nx; ++i) {
      s->P(i, 1, k) = static_cast<float>(p1 - dp * (i - 1));
      if (i > 1) s->TX(i, 1, k) = 1.0f;
      if (k > 1) s->TZ(i, 1, k) = 1.0f;
    }
  s->QWB(1, 1, 1) = -10.0f;
  return s;
}

TEST(PressureResolution, ALaboratoryCoreIsWithinTensOfStepsAndWarns) {
  // Faces of 0.0031 psi at 1500 psia, where floats are 2^-13 psi apart: 25.4 steps, which the
  // float pressures make 25 or 26 whole steps.
  const auto s = line(50, 1, 1500.1, 0.0031);
  const PressureResolution r = measure_pressure_resolution(*s);
  EXPECT_EQ(r.faces, 49);
  EXPECT_NEAR(r.median_dp, 0.0031, 1e-4);
  EXPECT_NEAR(r.median_steps, 0.0031 * 8192, 1.0);
  EXPECT_NEAR(r.pressure, 1500, 0.1);
  EXPECT_EQ(pressure_resolution_warning(r, 1),
            "quelm: warning: step 1: pressure differences between neighbouring blocks (median "
            "0.0031 psi) are within 25 single-precision steps at 1500 psia: the flow is "
            "dominated by round-off; run with --precision double");
}

TEST(PressureResolution, WhatIsMeasuredAndWhatStaysSilent) {
  struct Case {
    const char* what;
    int nz;
    double dp;   // psi per block
    float tol;   // psi
    bool wells;  // a well source term in block 1
    int faces;
    const char* warning_start;  // "" for none
  };
  const Case cases[] = {
      {"field-size differences", 1, 1.0, 0.01f, true, 49, ""},
      {"just above the bound", 1, 1000.5 / 8192, 0.0f, true, 49, ""},
      {"just below the bound", 1, 999.5 / 8192, 0.0f, true, 49, "quelm: warning: step 7: pressure"},
      {"no well source: nothing flows", 1, 0.0031, 0.0f, false, 0, ""},
      {"one line ignores TOL", 1, 1.0, 5.0f, true, 49, ""},
      {"two layers: TOL above the differences", 2, 1.0, 5.0f, true, 148,
       "quelm: warning: step 7: the pressure-solve tolerance TOL (5 psi) is larger than the "
       "median pressure difference between neighbouring blocks (1 psi): the solve may stop "
       "before the flow is resolved; set TOL below 0.1 psi"},
      {"two layers: TOL below the differences", 2, 1.0, 0.5f, true, 148, ""},
      {"a cross-section solved as one slice ignores TOL", 3, 1.0, 5.0f, true, 247, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = line(50, c.nz, 1500.1, c.dp);
    s->TOL = c.tol;
    if (!c.wells) {
      s->QWB(1, 1, 1) = 0;
      s->QGB(1, 1, 1) = s->QGMIC(1, 1, 1) = 5.0f;  // microbial gas alone drives no flow
    }
    const PressureResolution r = measure_pressure_resolution(*s);
    EXPECT_EQ(r.faces, c.faces);
    const std::string w = pressure_resolution_warning(r, 7);
    if (*c.warning_start == '\0')
      EXPECT_EQ(w, "");
    else
      EXPECT_EQ(w.rfind(c.warning_start, 0), 0u) << w;
  }
  // Closed faces (zero transmissibility) are not flowing faces.
  auto s = line(50, 1, 1500.1, 1.0);
  for (int i = 2; i <= 25; ++i) s->TX(i, 1, 1) = 0;
  EXPECT_EQ(measure_pressure_resolution(*s).faces, 25);
}

}  // namespace
}  // namespace quelm
