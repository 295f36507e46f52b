#include "driver/driver.h"
#include "driver/interruption.h"

int main(int argc, char** argv) {
  // Only the program itself takes over the stop signals; a host calling run_quelm in-process
  // (the deck fuzzer) keeps its own.
  quelm::catch_stop_signals();
  return quelm::run_quelm(argc, argv);
}
