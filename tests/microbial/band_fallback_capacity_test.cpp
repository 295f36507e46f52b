// Where the band of an iteratively solved grid is beyond what is kept for the fallback, a system
// the iteration fails on ends the run naming the step, the grid and the band's size.
#include <gtest/gtest.h>

#include "microbial/microbial.h"
#include "microbial_fixture.h"
#include "recordio/run_error.h"

namespace quelm {
namespace {

TEST(BandFallbackCapacity, AFailedIterationWithoutTheBandEndsTheRun) {
  // 5 x 60 x 60: a 518 MB band, not kept; all-zero equations fail the incomplete factorisation.
  auto s = testing::make_grid(5, 60, 60);
  ASSERT_TRUE(s->transport_arrays.band.empty());
  ASSERT_FALSE(s->transport_arrays.rows.empty());
  s->N = 7;
  try {
    solve_transport_system(*s, 5, 60, 60);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_STREQ(e.what(),
                 "step 7: the iterative nutrient and microbe solve did not converge on the 5 x 60 "
                 "x 60 grid, whose band elimination (518 MB) is beyond the 512 MB kept for it: "
                 "take smaller steps (DTMAX) or lower CHEMO");
  }
}

}  // namespace
}  // namespace quelm
