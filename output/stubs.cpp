// Not yet built.
#include "output/output.h"
namespace quelm {
void print_report(Domain&, int, float, recordio::OutputUnit&) {}
void write_saturation_snapshot(Domain&) {}
void write_restart_deck(const Domain&) {}
}  // namespace quelm
