// Program entry and the time-step loop.
#pragma once

namespace quelm {

// Runs the simulation on BE3.DAT in the working directory; returns the exit status.
int run_quelm(int argc, char** argv);

}  // namespace quelm
