// The files of a run, attached at start-up: the deck (unit 5), the printed report (unit 6),
// OTNAM.TXT (unit 13) and the summary table (unit 14).
#pragma once

#include "recordio/recordio.h"
#include "state/real.h"

namespace quelm::inline QUELM_PRECISION_NS {

struct RunFiles {
  recordio::InputUnit deck;      // BE3.DAT
  recordio::OutputUnit report;   // printed report, named by deck record 1
  recordio::OutputUnit otnam;    // OTNAM.TXT
  recordio::OutputUnit summary;  // summary table, named by deck record 2

  // Flushes every open output file so that it keeps all it holds (used before exit 1).
  void flush_all() {
    for (recordio::OutputUnit* u : {&report, &otnam, &summary})
      if (u->is_open()) u->flush();
  }
};

}  // namespace quelm::inline QUELM_PRECISION_NS
