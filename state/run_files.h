// The files of a run, attached at start-up: the deck (unit 5), the printed report (unit 6),
// OTNAM.TXT (unit 13) and the summary table (unit 14), the history file; the restart deck
// (unit 10) at the end.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "recordio/recordio.h"
#include "state/real.h"

namespace quelm::inline QUELM_PRECISION_NS {

// The fixed names of a run's files in the working directory.
inline constexpr const char* kDeckName = "BE3.DAT";
inline constexpr const char* kNamesFile = "OTNAM.TXT";
inline constexpr const char* kRestartName = "RESTAR3C.DAT";
// Held locked by the one process that runs (or checks) in the folder; see driver/run_folder.h.
inline constexpr const char* kLockName = "quelm.lock";
inline constexpr const char* kHistoryName = "HISTORY.CSV";

// A name or title read from a record, without its trailing blanks.
template <std::size_t N>
std::string name_of(const std::array<char, N>& field) {
  return recordio::trim_name(std::string_view(field.data(), field.size()));
}

// Name of oil-saturation snapshot `nsnap` (1, 2, ...): the prefix, "SO", two digits (three
// from 100 on) and ".DAT".
std::string snapshot_file_name(const std::array<char, 2>& prefix, int nsnap);
// True when `name` is the file name of some snapshot of this prefix.
bool is_snapshot_name(std::string_view name, const std::array<char, 2>& prefix);

struct RunFiles {
  recordio::InputUnit deck;      // BE3.DAT, held in memory as read at start-up
  recordio::OutputUnit report;   // printed report, named by deck record 1
  recordio::OutputUnit otnam;    // OTNAM.TXT
  recordio::OutputUnit summary;  // summary table, named by deck record 2
  recordio::OutputUnit restart;  // RESTAR3C.DAT, written complete or not at all
  recordio::OutputUnit history;  // HISTORY.CSV, unless the command line turns it off

  // The one way out after a failure: every unit still open is flushed and closed so that it
  // keeps all it holds, except a restart deck not yet complete, which is removed. Never throws;
  // a unit that cannot be written any more is closed with what it already holds (the first
  // failure is the one reported).
  void close_all() noexcept {
    for (recordio::OutputUnit* u : {&report, &otnam, &summary, &restart, &history}) u->abandon();
    deck.close();
  }
};

}  // namespace quelm::inline QUELM_PRECISION_NS
