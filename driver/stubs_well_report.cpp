// Not yet built.
#include "driver/well_report.h"
namespace quelm {
// Empty reporting calls: the state stays unchanged and no line reaches the output unit.
void report_wells(Domain&) {}
void write_well_report(const Domain&, recordio::OutputUnit&) {}
void write_summary_heading(const Domain&, recordio::OutputUnit&) {}
void write_summary_line(const Domain&, recordio::OutputUnit&) {}
}  // namespace quelm
