#include "driver/driver.h"

int main(int argc, char** argv) {
  return quelm::run_quelm(argc, argv);
}
