// The naming rule of the oil-saturation snapshot files, shared by the writer, the deck's
// refusal of a prefix that would overwrite an output, and the toolkit (through --layouts).
#include "state/run_files.h"

#include <cstdio>

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

// "SO", the two-digit numbers 01 to 40 and the extension: snapshot n takes the characters at
// positions 2n+1 and 2n+2 (1-based).
constexpr std::string_view kSnapshotNames =
    "SO01020304050607080910111213141516171819202122232425262728293031323334353637383940.DAT";
constexpr int kTableSnapshots = 40;

}  // namespace

std::string snapshot_file_name(const std::array<char, 2>& prefix, int nsnap) {
  std::string name(prefix.data(), prefix.size());
  name += kSnapshotNames.substr(0, 2);
  if (nsnap >= 1 && nsnap <= kTableSnapshots) {
    name += kSnapshotNames.substr(static_cast<std::size_t>(2 * nsnap), 2);
  } else {
    // Beyond the table the numbering goes on (41 .. 99, then 100 and up) so that no due
    // snapshot is lost or overwrites an earlier one.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", nsnap);
    name += digits;
  }
  name += kSnapshotNames.substr(kSnapshotNames.size() - 4);
  return name;
}

bool is_snapshot_name(std::string_view name, const std::array<char, 2>& prefix) {
  // The number sits between the four leading characters and the extension; the name is a
  // snapshot's when the rule gives back exactly this name for that number.
  if (name.size() < 10 || name.size() > 14) return false;
  int n = 0;
  for (char c : name.substr(4, name.size() - 8)) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && snapshot_file_name(prefix, n) == name;
}

}  // namespace quelm::inline QUELM_PRECISION_NS
