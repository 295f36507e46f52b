// SIGINT, SIGTERM and SIGHUP ask the run to stop cleanly: the time loop ends after the step
// being computed (the start-up at once), the files are flushed and closed, and the exit status
// is 128 + the signal number. A second signal of the same kind ends the process at once.
//
// The signals belong to the process, not to a precision: the handler and the flag it sets are
// inline, outside the precision namespaces, so both builds of the simulation read one flag.
#pragma once

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace quelm::interruption {

inline volatile std::sig_atomic_t first_stop_signal = 0;

// The handler only records the signal; the driver polls it between steps.
inline void record_stop_signal(int sig) {
  if (first_stop_signal == 0) first_stop_signal = sig;
}

}  // namespace quelm::interruption

namespace quelm {

// Installs the handlers; a signal that was ignored when the program started (nohup, a
// background job) stays ignored.
inline void catch_stop_signals() {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
    struct sigaction act {};
    act.sa_handler = interruption::record_stop_signal;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESETHAND;  // the next one takes the default action
    sigaction(sig, &act, nullptr);
  }
}

// 0 while no stop signal has arrived, else the number of the first one.
inline int stop_signal() {
  return interruption::first_stop_signal;
}

}  // namespace quelm
