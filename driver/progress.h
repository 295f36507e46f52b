// The progress line on standard error: step, time against TIMEMAX, share done, the current
// step size, elapsed and estimated remaining time. On a terminal one line rewrites itself at
// most four times a second; elsewhere nothing, unless asked for (then a plain line at most
// once a second, for logs). Standard output is never touched.
#pragma once

#include <chrono>
#include <string>

#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

class Progress {
 public:
  enum class Mode { kOff, kTerminal, kLines };
  // A terminal on standard error gets the rewriting line; `asked` (--progress) gets plain
  // lines elsewhere.
  static Mode choose(bool asked);

  explicit Progress(Mode mode = Mode::kOff) : mode_(mode) {}
  void start();
  // After every completed step; cheap when nothing is due.
  void after_step(const Domain& s);
  // Erases the rewriting line, before any other line goes to standard error.
  void clear();

 private:
  using Clock = std::chrono::steady_clock;
  void write(const Domain& s, Clock::time_point now);
  Mode mode_;
  Clock::time_point started_{};
  Clock::time_point next_{};
  int shown_ = 0;  // columns of the line on the terminal
};

// A line "quelm: <lead><text>" on standard error, after the progress line has been erased;
// nothing when the text is empty.
void tell(Progress& progress, const char* lead, const std::string& text);

}  // namespace quelm::inline QUELM_PRECISION_NS
