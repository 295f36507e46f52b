// The well reader: well definitions of a data period, their productivity indices, the
// rate-node table and the BLOCK lines of the printed report.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "deck/deck.h"
#include "deck/deck_io.h"
#include "recordio/recordio.h"
#include "state/well_types.h"

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

using recordio::Format;
using recordio::Target;

// The number w counts from 1 as in the deck, while WELLID is indexed from 0, hence the shift. The
// error messages of this reader use the result to point at the offending well by both number and
// name.
std::string well_name(const Domain& s, int w) {
  const auto& id = s.WELLID[w - 1];
  return "well " + std::to_string(w) + " (" + name_of(id) + ")";
}

// Peaceman's equivalent radius of an anisotropic block and the completion's productivity index.
// A block without permeability in x or y has no productivity (the limit of the formula).
real productivity_index(const Domain& s, RunFiles& files, int w, int i, int j, int k, real rw,
                        real skin) {
  const real kx = s.KX(i, j, k), ky = s.KY(i, j, k);
  if (kx == 0 || ky == 0) return 0;
  // Here g is sqrt(ky/kx) and h its square root, the fourth root of ky/kx. Each is rounded to the
  // run's real before further use, so folding them into one expression can change the last digits
  // of the index. An isotropic block has g = h = 1, and with DX = DY = 100 the radius is 0.28 *
  // sqrt(20000) / 2, about 19.8.
  const real g = static_cast<real>(std::sqrt(double(ky) / double(kx)));
  const real h = static_cast<real>(std::pow(double(g), 0.5));
  const double dx = s.DX(i, j, k), dy = s.DY(i, j, k);
  const real ro = static_cast<real>(
      double(real(0.28)) *
      std::pow(std::pow(dy, 2.0) / double(g) + std::pow(dx, 2.0) * double(g), 0.5) /
      (double(h) + 1.0 / double(h)));
  // With RO 19.8, RW 0.25 and SKIN 0 this is ln(79.2), about 4.37. It vanishes when the skin
  // equals -ln(RO/RW), and it is infinite when both block sizes are zero, because RO is then 0.
  // The caller has already refused RW at or below zero.
  const double denominator = std::log(double(ro) / double(rw)) + double(skin);
  if (denominator == 0.0 || !std::isfinite(denominator))
    throw files.deck.error("expected ln(RO/RW)+SKIN not 0 and finite for layer " +
                           std::to_string(k) + " of " + well_name(s, w) + ", found " +
                           deck::real_text(denominator) + " (RO " + deck::real_text(ro) + ", RW " +
                           deck::real_text(rw) + ", SKIN " + deck::real_text(skin) + ")");
  // The horizontal permeability is the geometric mean of kx and ky. With both at 100, DZ 10 and a
  // denominator of 4.37, the index is 0.00708 * 100 * 10 / 4.37, about 1.62.
  return static_cast<real>(double(real(0.00708)) * std::sqrt(double(kx) * double(ky)) *
                           double(s.DZ(i, j, k)) / denominator);
}

// Refuses a definition that would place the well outside the grid or on top of another well of
// the same definition (their block rates would overwrite each other).
void check_well_location(const Domain& s, RunFiles& files, int w) {
  // Runs as soon as a well's main record is read and before its layer records, since IW, JW and
  // the layer range then index KX, BHFP, PID and BLKWELL. It throws on the first breach and
  // changes nothing in the domain.
  const int iw = s.IW(w), jw = s.JW(w), ktop = s.KTOP(w), nlay = s.NLAY(w);
  if (iw < 1 || iw > s.NX)
    throw files.deck.error("expected IW of " + well_name(s, w) + " from 1 to " +
                           std::to_string(s.NX) + ", found " + std::to_string(iw));
  if (jw < 1 || jw > s.NY)
    throw files.deck.error("expected JW of " + well_name(s, w) + " from 1 to " +
                           std::to_string(s.NY) + ", found " + std::to_string(jw));
  if (nlay < 0)
    throw files.deck.error("expected NLAY of " + well_name(s, w) + " of at least 0, found " +
                           std::to_string(nlay));
  // A well without completed layers occupies no block, so its KTOP is not checked and it cannot
  // collide with another well.
  if (nlay == 0) return;
  // The sum is formed in 64 bits because the deck may hold any int: KTOP 2 with NLAY 2147483647
  // would overflow an int, but here it gives 2147483648 and fails the test against NZ.
  const long long kbot = static_cast<long long>(ktop) + nlay - 1;
  if (ktop < 1 || kbot > s.NZ)
    throw files.deck.error("expected the completed layers KTOP .. KTOP+NLAY-1 of " +
                           well_name(s, w) + " within 1 .. " + std::to_string(s.NZ) + ", found " +
                           std::to_string(ktop) + " .. " + std::to_string(kbot));
  // Only the wells before w have been read so far. As every well is checked on its turn, each pair
  // of the definition is compared once.
  for (int v = 1; v < w; ++v) {
    if (s.IW(v) != iw || s.JW(v) != jw) continue;
    // The shared layers are the intersection of both ranges. Layers 3..4 against 1..3 give lo = hi
    // = 3, a clash in layer 3. An earlier well with NLAY 0 has its last layer one above its KTOP,
    // so hi stays below lo and nothing is found.
    const int lo = std::max(ktop, s.KTOP(v));
    const int hi = std::min(ktop + nlay - 1, s.KTOP(v) + s.NLAY(v) - 1);
    if (lo <= hi)
      throw files.deck.error("expected one well per block, found " + well_name(s, w) +
                             " completed in block (" + std::to_string(iw) + "," +
                             std::to_string(jw) + "," + std::to_string(lo) +
                             ") that already holds " + well_name(s, v));
  }
}

// The BLOCK line of each well type, parsed once; null for a code outside the table.
const Format* block_line(int code) {
  static const auto kLines = []<std::size_t... n>(std::index_sequence<n...>) {
    return std::array<Format, sizeof...(n)>{Format(kWellTypes[n].block_line)...};
  }
  (std::make_index_sequence<kWellTypes.size()>());
  for (std::size_t n = 0; n < kWellTypes.size(); ++n)
    if (kWellTypes[n].code() == code) return &kLines[n];
  return nullptr;
}

}  // namespace

void read_vertical_wells(Domain& s, RunFiles& files) {
  // The well records are copied unchanged into a restart deck; they are not counted.
  int uncounted = 0;
  deck::skip_title(files, "wells", uncounted);
  int nvw = 0;
  deck::read_values(files, {{"NVW", nvw}}, uncounted);
  if (nvw < 0 || nvw > kMaxWells)
    throw files.deck.error("expected NVW from 0 to " + std::to_string(kMaxWells) + ", found " +
                           std::to_string(nvw));
  s.NVW = nvw;
  if (nvw == 0) return;

  recordio::OutputUnit& report = files.report;
  // clang-format off
  report.write(QFMT("(/,/,T15,'RESERVOIR CONTAINS THE FOLLOWING RATE NODES          (FOR VERTICAL WELLS)',/)"));
  report.write(QFMT("(T2,'   NODE   ',3X,'  OIL(STBD)',3X,'WATER(STBD)',3X,'GAS(MCFD)',3X,'TOTAL(RBD)',3X,'BHFP(PSIA)',3X,'PID')"));
  // clang-format on

  for (int w = 1; w <= nvw; ++w) {
    files.deck.read(QFMT("(A5)"), {Target::text("WELLID", s.WELLID[w - 1].data(), 5)});
    deck::read_values(files,
                      {{"IW", s.IW(w)},
                       {"JW", s.JW(w)},
                       {"KTOP", s.KTOP(w)},
                       {"NLAY", s.NLAY(w)},
                       {"WTYPE", s.WTYPE(w)},
                       {"QOSP", s.QOSP(w)},
                       {"QWSP", s.QWSP(w)},
                       {"QGSP", s.QGSP(w)},
                       {"QTSP", s.QTSP(w)}},
                      uncounted);
    check_well_location(s, files, w);
    const int i = s.IW(w), j = s.JW(w);
    for (int k = s.KTOP(w); k <= s.KTOP(w) + s.NLAY(w) - 1; ++k) {
      real rw = 0, skin = 0;
      deck::read_values(files, {{"RW", rw}, {"SKIN", skin}, {"BHFP", s.BHFP(w, k)}}, uncounted);
      if (!(rw > 0))
        throw files.deck.error("expected RW above 0 for layer " + std::to_string(k) + " of " +
                               well_name(s, w) + ", found " + deck::real_text(rw));
      s.PID(w, k) = productivity_index(s, files, w, i, j, k, rw, skin);
      report.write(QFMT("(1X,3I3,3X,F11.2,4F13.2,F10.6)"), i, j, k, s.QOSP(w), s.QWSP(w), s.QGSP(w),
                   s.QTSP(w), s.BHFP(w, k), s.PID(w, k));
      s.BLKWELL(i, j, k) = w;
    }
    // The injected concentrations go with the sign of the water rate, whatever the type code.
    if (s.KMIC == 1 && s.QWSP(w) < 0)
      deck::read_values(files, {{"CINJ(1)", s.CINJ(w, 1)}, {"CINJ(2)", s.CINJ(w, 2)}}, uncounted);
  }

  report.write(QFMT("(/)"));
  for (int w = 1; w <= nvw; ++w) {
    const Format* line = block_line(s.WTYPE(w));
    if (line == nullptr) continue;  // a code outside the table is echoed in the table only
    for (int k = s.KTOP(w); k <= s.KTOP(w) + s.NLAY(w) - 1; ++k)
      report.write(*line, s.IW(w), s.JW(w), k);
  }
}

}  // namespace quelm::inline QUELM_PRECISION_NS
