// Well report and summary table.
#pragma once

#include "recordio/recordio.h"
#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// Completion cumulatives and the copy of the completion-block rates into QOBP, QWBP, QGBP.
void report_wells(Domain& s);
// The well report of the step just accounted by report_wells.
void write_well_report(const Domain& s, recordio::OutputUnit& report);
void write_summary_heading(const Domain& s, recordio::OutputUnit& summary);
void write_summary_line(const Domain& s, recordio::OutputUnit& summary);

}  // namespace quelm::inline QUELM_PRECISION_NS
