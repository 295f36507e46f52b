// Block equations of the nutrient and microbe transport on tiny grids whose coefficients can be
// checked by hand: 1 ft blocks, DT = 1 day, phi Sw = 0.4, unit dispersion, so rx Dx = 0.5 and a
// water flux of 0.4 ft/day gives ax = 0.25.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "microbial/microbial.h"
#include "microbial_fixture.h"
#include "recordio/run_error.h"

namespace quelm {
namespace {

using testing::make_line;

struct Row {
  float mw, me, md, mr;
};

Row row_of(const Domain& s, int i, int k) {
  const TransportArrays& w = s.transport_arrays;
  return {w.MW(i, 1, k), w.ME(i, 1, k), w.MD(i, 1, k), w.MR(i, 1, k)};
}

TEST(TransportEquations, EndAndInteriorTermsInX) {
  struct Case {
    const char* what;
    int nx;
    float vwx;
    int i;
    Row expect;
  };
  // Nutrient start-of-step concentrations 1, 2, 3, 4 along the line; no growth (MUMAX 0).
  const Case cases[] = {
      {"inflow end I=1", 4, 0.4f, 1, {0.0f, -1.0f, -1.0f, -2.0f}},
      {"interior I=2", 4, 0.4f, 2, {0.75f, 0.25f, -2.0f, -1.5f}},
      {"outflow end I=NX", 4, 0.4f, 4, {-0.5f, 0.0f, -0.5f, -6.5f}},
      {"outflow end I=1", 4, -0.4f, 1, {0.0f, -0.5f, -0.5f, -3.5f}},
      {"inflow end I=NX", 4, -0.4f, 4, {-1.0f, 0.0f, -1.0f, -3.0f}},
      // Two blocks: the missing second block inward counts as zero concentration.
      {"two blocks, I=1", 2, 0.4f, 1, {0.0f, -1.0f, -1.0f, 1.0f}},
      {"two blocks, I=NX", 2, 0.4f, 2, {-0.5f, 0.0f, -0.5f, -2.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = make_line(c.nx, 1);
    for (int i = 1; i <= c.nx; ++i) {
      s->VWX(i, 1, 1) = c.vwx;
      s->CNUT(i, 1, 1) = float(i);
    }
    build_transport_equations(*s, 1);
    const Row got = row_of(*s, c.i, 1);
    EXPECT_FLOAT_EQ(got.mw, c.expect.mw);
    EXPECT_FLOAT_EQ(got.me, c.expect.me);
    EXPECT_FLOAT_EQ(got.md, c.expect.md);
    EXPECT_FLOAT_EQ(got.mr, c.expect.mr);
  }
}

// The same line of blocks laid along x, y or z: the neighbour coefficients of the line's own
// direction, the diagonal and the right-hand side of block `pos`.
struct LineRow {
  float lo, hi, md, mr;
};
LineRow line_row(int axis, int n, float u, int pos, int component = 1, float chemo = 0.0f) {
  const int nx = axis == 0 ? n : 1, ny = axis == 1 ? n : 1, nz = axis == 2 ? n : 1;
  auto s = testing::make_grid(nx, ny, nz);
  s->CHEMO = chemo;
  for (int t = 1; t <= n; ++t) {
    const int i = axis == 0 ? t : 1, j = axis == 1 ? t : 1, k = axis == 2 ? t : 1;
    (axis == 0 ? s->VWX : axis == 1 ? s->VWY : s->VWZ)(i, j, k) = u;
    s->CNUT(i, j, k) = float(t);
    s->CMIC(i, j, k) = float(2 * t);
  }
  build_transport_equations(*s, component);
  const TransportArrays& w = s->transport_arrays;
  const int i = axis == 0 ? pos : 1, j = axis == 1 ? pos : 1, k = axis == 2 ? pos : 1;
  const float lo = axis == 0 ? w.MW(i, j, k) : axis == 1 ? w.MS(i, j, k) : w.MT(i, j, k);
  const float hi = axis == 0 ? w.ME(i, j, k) : axis == 1 ? w.MN(i, j, k) : w.MB(i, j, k);
  return {lo, hi, w.MD(i, j, k), w.MR(i, j, k)};
}

void expect_row(const LineRow& got, const LineRow& want) {
  EXPECT_FLOAT_EQ(got.lo, want.lo);
  EXPECT_FLOAT_EQ(got.hi, want.hi);
  EXPECT_FLOAT_EQ(got.md, want.md);
  EXPECT_FLOAT_EQ(got.mr, want.mr);
}

// Interior blocks of y and z lines take the x line's terms; a y line of two blocks takes the
// x line's one-sided end terms, the missing second block inward counting as zero.
TEST(TransportEquations, YAndZLinesMirrorTheXLineAwayFromClosedFaces) {
  struct Case {
    const char* what;
    int axis, n, pos;
    float u;
    int component;
    float chemo;
  };
  const Case cases[] = {
      {"y interior", 1, 4, 2, 0.4f, 1, 0.0f},
      {"y interior, backward", 1, 4, 3, -0.4f, 1, 0.0f},
      {"z interior", 2, 4, 3, 0.4f, 1, 0.0f},
      {"y two blocks, first", 1, 2, 1, 0.4f, 1, 0.0f},
      {"y two blocks, last", 1, 2, 2, 0.4f, 1, 0.0f},
      {"y two blocks, inflow last", 1, 2, 2, -0.4f, 1, 0.0f},
      {"y interior, chemotaxis", 1, 5, 3, 0.2f, 2, 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_row(line_row(c.axis, c.n, c.u, c.pos, c.component, c.chemo),
               line_row(0, c.n, c.u, c.pos, c.component, c.chemo));
  }
}

// The outer faces of y and z lines of three or more blocks are closed: an end block keeps the
// dispersion across its inner face, and advection from its inner neighbour only where the water
// arrives through that face (rD = 0.5, a = 0.25 for a flux of 0.4; concentrations 1 .. 4).
TEST(TransportEquations, ClosedOuterFacesOfYAndZLines) {
  struct Case {
    const char* what;
    int axis, pos;
    float u;
    LineRow want;
  };
  const Case cases[] = {
      {"y first, water leaving inward", 1, 1, 0.4f, {0.0f, 0.5f, -1.5f, -1.5f}},
      {"y last, water arriving", 1, 4, 0.4f, {1.0f, 0.0f, -2.0f, -3.0f}},
      {"z first, water leaving inward", 2, 1, 0.4f, {0.0f, 0.5f, -1.5f, -1.5f}},
      {"z last, water arriving", 2, 4, 0.4f, {1.0f, 0.0f, -2.0f, -3.0f}},
      {"z first, upward: arriving", 2, 1, -0.4f, {0.0f, 1.0f, -2.0f, -2.0f}},
      {"z last, upward: leaving", 2, 4, -0.4f, {0.5f, 0.0f, -1.5f, -3.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_row(line_row(c.axis, 4, c.u, c.pos), c.want);
  }
}

// A closed column and a closed row without wells or reactions keep the nutrient and microbes
// they hold, to round-off, while the slug spreads.
TEST(TransportEquations, ClosedLinesKeepTheirMass) {
  for (int axis : {1, 2}) {
    SCOPED_TRACE(axis == 1 ? "1 x 10 x 1 row" : "1 x 1 x 10 column");
    auto s = testing::make_grid(1, axis == 1 ? 10 : 1, axis == 2 ? 10 : 1);
    s->DISP(axis + 1, 1) = s->DISP(axis + 1, 2) = 3.0f;
    auto at = [&](int t) -> std::array<int, 3> {
      return {1, axis == 1 ? t : 1, axis == 2 ? t : 1};
    };
    for (int t = 3; t <= 5; ++t) {
      const auto b = at(t);
      s->CNUT(b[0], b[1], b[2]) = 10.0f;
      s->CMIC(b[0], b[1], b[2]) = 2.0f;
    }
    auto mass = [&](int component) {
      double m = 0;
      for (int t = 1; t <= 10; ++t) {
        const auto b = at(t);
        m += component == 1 ? s->CNUT(b[0], b[1], b[2]) : s->CMIC(b[0], b[1], b[2]);
      }
      return m;
    };
    for (int step = 1; step <= 50; ++step) advance_microbial_system(*s);
    const auto last = at(10);
    EXPECT_GT(s->CNUT(last[0], last[1], last[2]), 0.5f) << "the slug has spread to the end";
    EXPECT_NEAR(mass(1), 30.0, 30.0 * 1e-5);
    EXPECT_NEAR(mass(2), 6.0, 6.0 * 1e-5);
  }
}

TEST(TransportEquations, TwoLayersAreAdvectiveThroughTheUpperLayer) {
  // One column, two layers, layer concentrations 2 and 3; the vertical dispersion coefficient is
  // 1 but two layers carry no vertical dispersion.
  struct Case {
    float vwz;
    float md1, mr1, mt2, md2, mr2;
  };
  const Case cases[] = {{0.4f, -1.5f, -1.0f, 0.5f, -1.0f, -4.0f},
                        {-0.4f, -0.5f, -3.0f, -0.5f, -1.0f, -2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("VWZ " + std::to_string(c.vwz));
    auto s = make_line(1, 2);
    s->VWZ(1, 1, 1) = s->VWZ(1, 1, 2) = c.vwz;
    s->CNUT(1, 1, 1) = 2.0f;
    s->CNUT(1, 1, 2) = 3.0f;
    build_transport_equations(*s, 1);
    const TransportArrays& w = s->transport_arrays;
    EXPECT_FLOAT_EQ(w.MT(1, 1, 1), 0.0f);
    EXPECT_FLOAT_EQ(w.MB(1, 1, 1), 0.0f);
    EXPECT_FLOAT_EQ(w.MD(1, 1, 1), c.md1);
    EXPECT_FLOAT_EQ(w.MR(1, 1, 1), c.mr1);
    EXPECT_FLOAT_EQ(w.MT(1, 1, 2), c.mt2);
    EXPECT_FLOAT_EQ(w.MB(1, 1, 2), 0.0f);
    EXPECT_FLOAT_EQ(w.MD(1, 1, 2), c.md2);
    EXPECT_FLOAT_EQ(w.MR(1, 1, 2), c.mr2);
  }
}

TEST(TransportEquations, SourceTermsOfOneBlock) {
  // A single block has no transport terms: MD = -1 (+ growth for the microbe) and
  // MR = -(MD + 2) c plus the explicit sources.
  struct Case {
    const char* what;
    int component;
    float qwb, phired, mumax;
    double expect_mr;
  };
  // Start of step: nutrient 2, microbe 1; rate |QWB| / (VB phi Sw) = 0.2 / 0.4 = 0.5 per day.
  const Case cases[] = {
      {"producer removes the block's concentration", 1, 0.2f, 0.0f, 0.0f, -2.0 + 0.5 * 2.0},
      {"injector brings the well's concentration", 1, -0.2f, 0.0f, 0.0f, -2.0 - 0.5 * 4.0},
      {"injected microbes", 2, -0.2f, 0.0f, 0.0f, -1.0 - 0.5 * 0.25},
      // mu = 2 / (2 + 1); retained 0.125 / 0.375 / 0.8 per unit RHOMIC, plus suspended 1.
      {"consumption by suspended and retained microbes", 1, 0.0f, 0.125f, 1.0f,
       -2.0 + (0.125 / 0.375 / 0.8 + 1.0) * (2.0 / 3.0)},
      // f = (0.125 / 0.5) x KDECLOG 2 = 0.5, e = 0.125 - 0.025; MD = -1 + mu DT / 2.
      {"release of retained microbes", 2, 0.0f, 0.125f, 1.0f,
       -(1.0 + 1.0 / 3.0) * 1.0 - 0.5 * (0.125 - 0.025) / 0.375 / 0.8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = make_line(1, 1);
    s->CNUT(1, 1, 1) = 2.0f;
    s->CMIC(1, 1, 1) = 1.0f;
    s->QWB(1, 1, 1) = c.qwb;
    s->BLKWELL(1, 1, 1) = 3;
    s->CINJ(3, 1) = 4.0f;
    s->CINJ(3, 2) = 0.25f;
    s->PHIRED(1, 1, 1) = c.phired;
    s->MUMAX = c.mumax;
    s->DECLEXP = 1.0f;
    s->KDECLOG = 2.0f;
    s->PHITHR = 0.025f;
    build_transport_equations(*s, c.component);
    EXPECT_NEAR(s->transport_arrays.MR(1, 1, 1), c.expect_mr, 1e-6);
  }
}

TEST(TransportEquations, NoGrowthOrChemotaxisWithoutNutrient) {
  // Still water; the nutrient rises 0, 0.5, 1 along three blocks. Block 1 has none: no Monod
  // growth and no chemotactic drift (which would divide by its zero nutrient). Block 2 drifts up
  // the gradient: u = CHEMO gx / CNUT = 0.2 x 0.5 / 0.5 = 0.2 ft/day, ax = 0.125.
  auto s = make_line(3, 1);
  s->CNUT(2, 1, 1) = 0.5f;
  s->CNUT(3, 1, 1) = 1.0f;
  for (int i = 1; i <= 3; ++i) s->CMIC(i, 1, 1) = 1.0f;
  s->CHEMO = 0.2f;
  s->MUMAX = 1.0f;
  s->KDECAY = 0.1f;
  s->KCLOG = 0.25f;
  build_transport_equations(*s, 2);
  const TransportArrays& w = s->transport_arrays;
  EXPECT_FLOAT_EQ(w.ME(1, 1, 1), -1.0f);
  EXPECT_FLOAT_EQ(w.MD(1, 1, 1), float(-0.5 + (0.0 - double(0.1f) - 0.25) * 0.5));
  EXPECT_FLOAT_EQ(w.MW(2, 1, 1), 0.625f);
  EXPECT_FLOAT_EQ(w.ME(2, 1, 1), 0.375f);
  EXPECT_FLOAT_EQ(w.MD(2, 1, 1), float(-2.0 + (1.0 / 3.0 - double(0.1f) - 0.25) * 0.5));
}

TEST(TransportEquations, MechanicalDispersionFollowsTheWaterFlux) {
  // VWX 0.4, VWZ 0.3: w = 0.5, q = w PHIO Sw = 0.2. ALPHAL 0.2, ALPHAT 0.1.
  // Dx = 1 + (0.1 x 0.09 + 0.2 x 0.16) / 0.2 + dxz (|0.12| x 0.1 / 0.2) = 1.265.
  // Interior block 2 of a three-block line: MD = -1 - 2 rx Dx = -1 - Dx.
  auto s = make_line(3, 1);
  for (int i = 1; i <= 3; ++i) {
    s->VWX(i, 1, 1) = 0.4f;
    s->VWZ(i, 1, 1) = 0.3f;
  }
  s->ALPHAL = 0.2f;
  s->ALPHAT = 0.1f;
  build_transport_equations(*s, 1);
  EXPECT_NEAR(s->transport_arrays.MD(2, 1, 1), -2.265, 2e-6);
  // The microbe adds the tumbling coefficient.
  s->TUMBLE = 0.5f;
  build_transport_equations(*s, 2);
  EXPECT_NEAR(s->transport_arrays.MD(2, 1, 1), -2.765, 2e-6);
}

// The microbe's equations take the dispersion terms of the nutrient's build of the same step;
// built alone, or after the velocities changed, they must come out as from their own terms.
TEST(TransportEquations, MicrobeEquationsMatchWhetherOrNotTheNutrientWasBuiltFirst) {
  auto s = testing::make_grid(3, 3, 3);
  s->ALPHAL = 0.2f;
  s->ALPHAT = 0.1f;
  s->TUMBLE = 0.5f;
  auto set_flux = [&](float scale) {
    for (int k = 1; k <= 3; ++k)
      for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) {
          s->VWX(i, j, k) = scale * 0.1f * float(i + j);
          s->VWY(i, j, k) = scale * 0.05f * float(k - j);
          s->VWZ(i, j, k) = scale * 0.03f * float(i * k);
          s->C(i, j, k) = 0.1f * float(i);
          s->C(i, j, 3 + k) = 0.2f * float(j);
        }
  };
  const TransportArrays& w = s->transport_arrays;
  auto microbe_equations = [&] {
    build_transport_equations(*s, 2);
    std::vector<float> e;
    for (const auto* a : {&w.MW, &w.ME, &w.MS, &w.MN, &w.MT, &w.MB, &w.MD, &w.MR})
      e.insert(e.end(), a->v.begin(), a->v.end());
    return e;
  };
  set_flux(1.0f);
  const std::vector<float> alone = microbe_equations();
  build_transport_equations(*s, 1);
  EXPECT_EQ(microbe_equations(), alone);
  // The nutrient's terms serve one microbe build only: new velocities are seen after it.
  set_flux(2.0f);
  const std::vector<float> faster = microbe_equations();
  EXPECT_NE(faster, alone);
  build_transport_equations(*s, 1);
  EXPECT_EQ(microbe_equations(), faster);
}

TEST(TransportEquations, DegenerateBlocksEndTheRun) {
  struct Case {
    float phio, sw;
    const char* message;
  };
  const Case cases[] = {
      {0.5f, 0.0f,
       "step 7: zero water-filled porosity in block (3,1,1) in the microbial transport"},
      {0.0f, 0.8f,
       "step 7: porosity PHIO not above zero in block (3,1,1) in the microbial transport"},
  };
  for (const Case& c : cases) {
    auto s = make_line(4, 1);
    s->N = 7;
    s->PHIO(3, 1, 1) = c.phio;
    s->SW(3, 1, 1) = c.sw;
    try {
      advance_microbial_system(*s);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const RunError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(TransportEquations, NegativeSolutionsAreCutToZero) {
  // A strong producer in one block drives the implicit solution below zero.
  auto s = make_line(1, 1);
  s->CNUT(1, 1, 1) = 1.0f;
  s->CMIC(1, 1, 1) = 1.0f;
  s->QWB(1, 1, 1) = 2.0f;  // rate 5 per day over one day
  advance_microbial_system(*s);
  EXPECT_EQ(s->CNUT(1, 1, 1), 0.0f);
  EXPECT_EQ(s->CMIC(1, 1, 1), 0.0f);
}

}  // namespace
}  // namespace quelm
