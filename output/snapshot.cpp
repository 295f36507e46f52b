// Oil-saturation snapshot files: one small numbered file per call, so that the displacement
// front can be followed outside the printed report.
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "output/output.h"

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

// "SO", the two-digit numbers 01 to 40 and the extension: snapshot n takes the characters at
// positions 2n+1 and 2n+2 (1-based).
constexpr std::string_view kSnapshotNames =
    "SO01020304050607080910111213141516171819202122232425262728293031323334353637383940.DAT";
constexpr int kTableSnapshots = 40;

}  // namespace

std::string snapshot_file_name(const Domain& s, int nsnap) {
  std::string name(s.SNAPPREFIX.data(), s.SNAPPREFIX.size());
  name += "SO";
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

void write_saturation_snapshot(Domain& s) {
  recordio::OutputUnit unit;
  unit.open(snapshot_file_name(s, s.NSNAP), recordio::Status::kUnknown);
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      unit.write(QFMT("(10F7.3)"), std::span<const real>(&s.SO(1, j, k), s.NX));
  unit.close();
  ++s.NSNAP;
}

}  // namespace quelm::inline QUELM_PRECISION_NS
