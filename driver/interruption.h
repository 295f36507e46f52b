// SIGINT, SIGTERM and SIGHUP ask the run to stop cleanly: the time loop ends after the step
// being computed (the start-up at once), the files are flushed and closed, and the exit status
// is 128 + the signal number. A second signal of the same kind ends the process at once.
#pragma once

namespace quelm {

// Installs the handlers; a signal that was ignored when the program started (nohup, a
// background job) stays ignored.
void catch_stop_signals();
// 0 while no stop signal has arrived, else the number of the first one.
int stop_signal();

}  // namespace quelm
