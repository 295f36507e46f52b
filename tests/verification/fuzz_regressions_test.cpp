// Findings of the deck fuzzer kept as unit tests (the refused decks are whole-run cases under
// tests/decks/refused_*).
#include <gtest/gtest.h>

#include <memory>

#include "flow/step_control.h"
#include "state/simulation_state.h"

namespace quelm {
namespace {

// Four denormal steps times 0.9 rounds back to four: the step could never shrink to DTMIN.
TEST(FuzzRegressions, ARepeatThatCannotShrinkTheStepAcceptsIt) {
  auto s = std::make_unique<Domain>();
  const float tiny = 1.4e-45f;  // the smallest denormal
  s->DTMIN = tiny;
  s->DELT = 4.0f * tiny;
  s->DTDEC = 0.9f;
  s->DSMAX = 0.05f;
  s->DPMAX = 100.0f;
  s->DSCHG = 0.5f;  // too large a change: a repeat is asked for
  s->TCHANGE = 10.0f;
  EXPECT_TRUE(accept_or_repeat(*s));
  EXPECT_EQ(s->DELT, 4.0f * tiny);
  EXPECT_EQ(s->NREPEAT, 0);

  s->DELT = 1.0f;  // an ordinary step still shrinks
  EXPECT_FALSE(accept_or_repeat(*s));
  EXPECT_FLOAT_EQ(s->DELT, 0.9f);
  EXPECT_EQ(s->NREPEAT, 1);
}

}  // namespace
}  // namespace quelm
