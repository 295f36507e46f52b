// Printed report of summary blocks and maps, oil-saturation snapshots, restart deck.
#pragma once

#include <string>

#include "driver/simulation_state.h"
#include "recordio/recordio.h"

namespace quelm::inline QUELM_PRECISION_NS {

// Summary block (n != 1) or initial arrays (n = 1), the selected maps and the closing line.
void print_report(Domain& s, int n, real step, recordio::OutputUnit& report);
// Writes the snapshot file of NSNAP and adds 1 to NSNAP.
void write_saturation_snapshot(Domain& s);
// Name of snapshot file `nsnap`: prefix, "SO", two digits (three from 100 on), ".DAT".
std::string snapshot_file_name(const Domain& s, int nsnap);
// Writes RESTAR3C.DAT from BE3.DAT and the final P, SO, SW (created exclusively).
void write_restart_deck(const Domain& s);

}  // namespace quelm::inline QUELM_PRECISION_NS
