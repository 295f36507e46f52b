// Oil-saturation snapshot files: one small numbered file per call, so that the displacement
// front can be followed outside the printed report.
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "output/output.h"
#include "state/run_files.h"

namespace quelm::inline QUELM_PRECISION_NS {

std::string snapshot_file_name(const Domain& s, int nsnap) {
  return snapshot_file_name(s.SNAPPREFIX, nsnap);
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
