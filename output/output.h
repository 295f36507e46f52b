// Printed report of summary blocks and maps, oil-saturation snapshots, restart deck.
#pragma once

#include <string>

#include "recordio/recordio.h"
#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

// Summary block (n != 1) or initial arrays (n = 1), the selected maps and the closing line.
void print_report(Domain& s, int n, real step, recordio::OutputUnit& report);
// Writes the snapshot file of NSNAP and adds 1 to NSNAP.
void write_saturation_snapshot(Domain& s);
// Name of snapshot file `nsnap`: prefix, "SO", two digits (three from 100 on), ".DAT".
std::string snapshot_file_name(const Domain& s, int nsnap);
// Writes RESTAR3C.DAT on `restart` from the deck's text as read at start-up (`deck`, rewound
// here) and the final P, SO, SW. The file is created complete: it appears under its name only
// when fully written, and an existing RESTAR3C.DAT is refused.
void write_restart_deck(const Domain& s, recordio::InputUnit& deck, recordio::OutputUnit& restart);

}  // namespace quelm::inline QUELM_PRECISION_NS
