// Debug listings of the pressure equation on the printed report: face mobilities and products,
// and the coefficients of every block.
#include <array>
#include <span>

#include "pressure/pressure.h"
#include "state/report_formats.h"

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

// One block's record: I, J, K and up to eight values.
void write_block_record(recordio::OutputUnit& report, int i, int j, int k,
                        std::span<const real> values) {
  report.write(formats::block_record(), i, j, k, values);
}

// Six face values followed by block values.
template <std::size_t M>
std::array<real, 6 + M> faces_then(const std::array<real, 6>& faces,
                                   const std::array<real, M>& tail) {
  // M comes from the tail's type, so a tail of two values gives a row of eight and a tail of one
  // gives seven; eight is the most a block record takes.
  std::array<real, 6 + M> row{};
  for (std::size_t f = 0; f < 6; ++f) row[f] = faces[f];
  for (std::size_t m = 0; m < M; ++m) row[6 + m] = tail[m];
  return row;
}

}  // namespace

void write_mobility_listing(const Domain& s, recordio::OutputUnit& report) {
  // The assembly captures face mobilities only under this same switch; with it off, the faces
  // array holds nothing from the current step.
  if (s.listings.debug == 0) return;
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) {
        const int c = s.P.index(i, j, k);
        // Face values stand in the order of kFaceDefs: i-1, i+1, j-1, j+1, k-1, k+1. A face on the
        // grid boundary prints zeros, because the assembly clears the capture before its face
        // loop.
        const MobilityCapture& f = s.pressure_arrays.faces[c];
        const FaceTermProperties& p = s.pressure_arrays.props[c];
        report.write(formats::gap());
        write_block_record(report, i, j, k, f.lamo);
        write_block_record(report, i, j, k, f.lamw);
        write_block_record(report, i, j, k, f.lamg);
        // RSO here is the block's own value, not the two-block mean that weights the oil part of
        // GG.
        const auto tlo = faces_then(f.tlo, std::array<real, 2>{s.BOB(i, j, k), to_real(p.RSO)});
        write_block_record(report, i, j, k, tlo);
        const auto tlw = faces_then(f.tlw, std::array<real, 2>{s.BWB(i, j, k), to_real(p.RSW)});
        write_block_record(report, i, j, k, tlw);
        const auto tlg = faces_then(f.tlg, std::array<real, 1>{s.BGB(i, j, k)});
        write_block_record(report, i, j, k, tlg);
        // RHSQ is built from the differences QOB-GO, QWB-GW and QGB-GG, weighted with the volume
        // factors and ratios in the records above, so it can be checked by hand.
        const std::array<real, 7> terms = {s.GO(i, j, k),  s.QOB(i, j, k), s.GW(i, j, k),
                                           s.QWB(i, j, k), s.GG(i, j, k),  s.QGB(i, j, k),
                                           s.RHSQ(i, j, k)};
        write_block_record(report, i, j, k, terms);
      }
}

void write_coefficient_listing(const Domain& s, int n, recordio::OutputUnit& report) {
  const Listings& l = s.listings;
  // A zero interval also silences the first and last steps.
  if (l.coefficient_interval == 0) return;
  // With NSTEPMAX 100 and next_coefficient 10, steps 1, 10 and 100 pass. The const Domain means
  // next_coefficient is not advanced here.
  if (n != 1 && n != s.NSTEPMAX && n != l.next_coefficient) return;
  // clang-format off
  report.write(QFMT("(/,/,T3,'NODE      AT(I,J,K)     AS(I,J,K)      AW(I,J,K)','      E(I,J,K)     AE(I,J,K)      AN(I,J,K)      AB(I,J,K)','      B(I,J,K)',/)"));
  // clang-format on
  for (int k = 1; k <= s.NZ; ++k)
    for (int j = 1; j <= s.NY; ++j)
      for (int i = 1; i <= s.NX; ++i) {
        // Values follow the heading's columns, not the face order of the assembly: lower
        // neighbours, diagonal E, upper neighbours, right-hand side B. Reorder both together.
        const std::array<real, 8> row = {s.AT(i, j, k), s.AS(i, j, k), s.AW(i, j, k), s.E(i, j, k),
                                         s.AE(i, j, k), s.AN(i, j, k), s.AB(i, j, k), s.B(i, j, k)};
        write_block_record(report, i, j, k, row);
      }
}

}  // namespace quelm::inline QUELM_PRECISION_NS
