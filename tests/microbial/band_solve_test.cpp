// The banded Crout solve against a dense double-precision elimination of the same matrix.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "microbial/microbial.h"
#include "microbial_fixture.h"
#include "recordio/run_error.h"

namespace quelm {
namespace {

using testing::assemble_dense;
using testing::dense_solve;
using testing::make_line;

// A diagonally dominant seven-point system with varied coefficients. Coefficients of absent
// neighbours are zero unless `stray` puts values where the numbering still finds a column
// (MT of layer 1, MB of the bottom layer), which must then land in the neighbouring block's
// column.
void fill_system(Domain& s, int seed, bool stray) {
  TransportArrays& w = s.transport_arrays;
  unsigned state = 12345u + 977u * unsigned(seed);
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return double((state >> 8) & 0xffff) / 65535.0 - 0.5;  // in [-0.5, 0.5]
  };
  for (int k = 1; k <= s.NZ; ++k) {
    for (int j = 1; j <= s.NY; ++j) {
      for (int i = 1; i <= s.NX; ++i) {
        w.MW(i, j, k) = i > 1 ? float(next()) : 0.0f;
        w.ME(i, j, k) = i < s.NX ? float(next()) : 0.0f;
        w.MT(i, j, k) = (k > 1 || (stray && s.NZ > 1)) ? float(next()) : 0.0f;
        w.MB(i, j, k) = (k < s.NZ || (stray && s.NZ > 1)) ? float(next()) : 0.0f;
        w.MS(i, j, k) = j > 1 ? float(next()) : 0.0f;
        w.MN(i, j, k) = j < s.NY ? float(next()) : 0.0f;
        w.MD(i, j, k) = float(-4.0 + next());
        w.MR(i, j, k) = float(10.0 * next());
      }
    }
  }
}

TEST(BandSolve, MatchesDenseEliminationOnEachGridShape) {
  struct Case {
    int nx, nz;
    bool stray;
  };
  // The same state is reused in order, so a later, sparser system also checks that no factor
  // of the previous solve survives in the band.
  const Case cases[] = {
      {1, 1, false}, {50, 1, false}, {50, 2, true}, {50, 2, false}, {1, 2, false}};
  auto s = make_line(50, 2);
  int seed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nx) + "x1x" + std::to_string(c.nz) +
                 (c.stray ? " with stray coefficients" : ""));
    s->NX = c.nx;
    s->NZ = c.nz;
    fill_system(*s, ++seed, c.stray);
    const auto x = dense_solve(assemble_dense(*s));
    solve_banded_system(*s, c.nx, 1, c.nz);
    int m = 0;
    for (int i = 1; i <= c.nx; ++i) {
      for (int k = 1; k <= c.nz; ++k) {
        const double got = s->transport_arrays.MX(i, 1, k);
        EXPECT_NEAR(got, x[m], 2e-5 * (1.0 + std::fabs(x[m]))) << "block " << i << "," << k;
        ++m;
      }
    }
  }
}

// Rows along y place MS and MN NZ columns away, the x neighbours NY NZ away: each shape on a
// state sized for it, the half-bandwidths of the general elimination and of the fixed one.
TEST(BandSolve, PlacesTheRowNeighboursOfGridsWithManyRows) {
  struct Case {
    int nx, ny, nz;
  };
  const Case cases[] = {{1, 2, 1}, {4, 2, 1}, {3, 3, 3}, {2, 4, 3}, {1, 1, 10}, {5, 1, 4}};
  int seed = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nx) + "x" + std::to_string(c.ny) + "x" + std::to_string(c.nz));
    auto s = testing::make_grid(c.nx, c.ny, c.nz);
    // A first solve leaves its factors in the band, which the second must not see.
    fill_system(*s, ++seed, false);
    solve_banded_system(*s, c.nx, c.ny, c.nz);
    fill_system(*s, ++seed, false);
    const auto x = dense_solve(assemble_dense(*s));
    solve_banded_system(*s, c.nx, c.ny, c.nz);
    int m = 0;
    for (int i = 1; i <= c.nx; ++i)
      for (int j = 1; j <= c.ny; ++j)
        for (int k = 1; k <= c.nz; ++k) {
          const double got = s->transport_arrays.MX(i, j, k);
          EXPECT_NEAR(got, x[m], 2e-5 * (1.0 + std::fabs(x[m])))
              << "block " << i << "," << j << "," << k;
          ++m;
        }
  }
}

TEST(BandSolve, SingleUnknownIsOneDivision) {
  auto s = make_line(1, 1);
  TransportArrays& w = s->transport_arrays;
  w.MD(1, 1, 1) = 3.0f;
  w.MR(1, 1, 1) = 1.0f;
  solve_banded_system(*s, 1, 1, 1);
  EXPECT_EQ(w.MX(1, 1, 1), 1.0f / 3.0f);
}

TEST(BandSolve, ZeroPivotNamesStepAndBlock) {
  auto s = make_line(50, 2);
  s->N = 7;
  TransportArrays& w = s->transport_arrays;
  for (int k = 1; k <= 2; ++k) {
    for (int i = 1; i <= 50; ++i) {
      w.MW(i, 1, k) = w.ME(i, 1, k) = w.MT(i, 1, k) = w.MB(i, 1, k) = 0.0f;
      w.MD(i, 1, k) = -1.0f;
      w.MR(i, 1, k) = 1.0f;
    }
  }
  w.MD(3, 1, 2) = 0.0f;
  try {
    solve_banded_system(*s, 50, 1, 2);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_STREQ(e.what(), "step 7: zero pivot in block (3,1,2) in the microbial transport solve");
  }
}

}  // namespace
}  // namespace quelm
