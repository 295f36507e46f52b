// Stop signals: the handler only records the signal; the driver polls it between steps.
#include "driver/interruption.h"

#include <csignal>
#include <initializer_list>

namespace quelm {

namespace {

volatile std::sig_atomic_t first_stop_signal = 0;

extern "C" void record_stop_signal(int sig) {
  if (first_stop_signal == 0) first_stop_signal = sig;
}

}  // namespace

void catch_stop_signals() {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
    struct sigaction act {};
    act.sa_handler = record_stop_signal;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESETHAND;  // the next one takes the default action
    sigaction(sig, &act, nullptr);
  }
}

int stop_signal() {
  return first_stop_signal;
}

}  // namespace quelm
