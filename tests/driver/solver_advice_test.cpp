// The end-of-run advice on a failing pressure solver fits the deck: a re-estimated OMEGA
// (TOL1 not 0) is to be fixed with TOL1 0; an OMEGA already fixed by TOL1 0 is to be changed.
#include <gtest/gtest.h>

#include <memory>

#include "driver/run_watch.h"

namespace quelm {
namespace {

TEST(SolverAdvice, FitsTheDecksTol1) {
  auto s = std::make_unique<Domain>();
  s->solver_record.solved_steps = 100;
  s->solver_record.unconverged_steps = 40;
  s->solver_record.largest_dmax = real(0.5);
  s->TOL = real(0.01);
  s->OMEGA = real(1.3);
  s->TOL1 = real(0.05);
  const std::string drifting = solver_warning_at_end(*s);
  EXPECT_EQ(drifting,
            "the pressure solver did not converge on 40 of 100 steps (largest DMAX 0.5 psi, TOL "
            "0.01): fix OMEGA with TOL1 0 (a re-estimated OMEGA can drift and stall the solver), "
            "raise MITR, or take smaller steps (DTMAX, DPMAX)");
  s->TOL1 = 0;
  const std::string fixed = solver_warning_at_end(*s);
  EXPECT_EQ(fixed.find("TOL1 0 ("), std::string::npos) << fixed;
  EXPECT_NE(fixed.find("): choose another OMEGA (fixed at 1.3 by TOL1 0, between 1 and 2), raise "
                       "MITR, or take smaller steps (DTMAX, DPMAX)"),
            std::string::npos)
      << fixed;
}

}  // namespace
}  // namespace quelm
