// The progress line.
#include "driver/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace quelm::inline QUELM_PRECISION_NS {

namespace {

constexpr auto kTerminalInterval = std::chrono::milliseconds(250);
constexpr auto kLineInterval = std::chrono::seconds(1);

// h:mm:ss, or m:ss under an hour.
void clock_text(char* out, std::size_t n, double seconds) {
  const long total = static_cast<long>(std::max(0.0, seconds) + 0.5);
  if (total >= 3600)
    std::snprintf(out, n, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(out, n, "%ld:%02ld", total / 60, total % 60);
}

}  // namespace

Progress::Mode Progress::choose(bool asked) {
  if (isatty(STDERR_FILENO) == 1) return Mode::kTerminal;
  return asked ? Mode::kLines : Mode::kOff;
}

void Progress::start() {
  started_ = Clock::now();
  next_ = started_ + (mode_ == Mode::kTerminal ? kTerminalInterval : kLineInterval);
}

void Progress::after_step(const Domain& s) {
  if (mode_ == Mode::kOff) return;
  const Clock::time_point now = Clock::now();
  if (now < next_) return;
  next_ = now + (mode_ == Mode::kTerminal ? kTerminalInterval : kLineInterval);
  write(s, now);
}

// The share done is the share of the simulated time, day against TIMEMAX (steps shrink and
// grow, so their count says little of the way left); the remaining time assumes the pace of
// simulated days so far.
void Progress::write(const Domain& s, Clock::time_point now) {
  const int steps = s.N - 1;
  double done = s.TIMEMAX > real(0.0) ? double(s.TIME) / double(s.TIMEMAX) : 0.0;
  done = std::min(std::max(done, 0.0), 1.0);
  const double elapsed = std::chrono::duration<double>(now - started_).count();
  char spent[24], left[24];
  clock_text(spent, sizeof spent, elapsed);
  if (done > 0.0)
    clock_text(left, sizeof left, elapsed * (1.0 - done) / done);
  else
    std::snprintf(left, sizeof left, "?");
  char line[200];
  const int n = std::snprintf(line, sizeof line,
                              "quelm: step %d, day %.2f of %g (%.1f %%), DELT %.4g, elapsed %s, "
                              "about %s left",
                              steps, double(s.TIME), double(s.TIMEMAX), done * 100.0,
                              double(s.DELTLAST), spent, left);
  if (mode_ == Mode::kLines) {
    std::fprintf(stderr, "%s\n", line);
    return;
  }
  // Blanks over what the previous, longer line left.
  std::fprintf(stderr, "\r%s%*s", line, std::max(0, shown_ - n), "");
  std::fflush(stderr);
  shown_ = n;
}

void Progress::clear() {
  if (mode_ != Mode::kTerminal || shown_ == 0) return;
  std::fprintf(stderr, "\r%*s\r", shown_, "");
  std::fflush(stderr);
  shown_ = 0;
}

void tell(Progress& progress, const char* lead, const std::string& text) {
  if (text.empty()) return;
  progress.clear();
  std::fprintf(stderr, "quelm: %s%s\n", lead, text.c_str());
}

}  // namespace quelm::inline QUELM_PRECISION_NS
