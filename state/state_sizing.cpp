// Sizing of the simulation state from the grid of the deck, once per run.
#include <cstddef>
#include <limits>
#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {

void size_state(Domain& s, int nx, int ny, int nz) {
  s.shape = {nx, ny, long(nx) * ny};
  for (Grid* g :
       {&s.DX,    &s.DY,    &s.DZ,    &s.ELEV, &s.VP,     &s.PHIO, &s.KX,   &s.KY,   &s.KZ,
        &s.A1,    &s.A2,    &s.A3,    &s.P,    &s.SO,     &s.SW,   &s.SG,   &s.PBUB, &s.POLD,
        &s.SOOLD, &s.SWOLD, &s.SGOLD, &s.BOB,  &s.BWB,    &s.BGB,  &s.CT,   &s.VWX,  &s.VWY,
        &s.VWZ,   &s.QOB,   &s.QWB,   &s.QGB,  &s.QOBP,   &s.QWBP, &s.QGBP, &s.AW,   &s.AE,
        &s.AS,    &s.AN,    &s.AT,    &s.AB,   &s.E,      &s.B,    &s.GO,   &s.GW,   &s.GG,
        &s.RHSQ,  &s.TLOW,  &s.TLOE,  &s.TLOS, &s.TLON,   &s.TLOT, &s.TLOB, &s.TLWW, &s.TLWE,
        &s.TLWS,  &s.TLWN,  &s.TLWT,  &s.TLWB, &s.PHIRED, &s.KFAC, &s.QGMIC})
    g->resize(nx, ny, nz);
  s.KFAC.fill(real(1.0));
  s.BLKWELL.resize(nx, ny, nz);
  s.TX.resize(nx + 1, ny, nz);
  s.TY.resize(nx, ny + 1, nz);
  s.TZ.resize(nx, ny, nz + 1);
  s.C.resize(nx, ny, kComponents * nz);
  s.ELTOP.resize(nx, ny);
  s.FIPL.resize(nz, 4);
  s.DISP.resize(3, kComponents);

  // The well table: well definitions are read in the data periods, inside the time loop, so
  // it takes its full capacity here.
  s.WELLID.assign(kMaxWells, std::array<char, 5>{});
  for (PerWellInt* a : {&s.IW, &s.JW, &s.KTOP, &s.NLAY, &s.WTYPE}) a->resize(kMaxWells);
  for (PerWell* a : {&s.QOSP, &s.QWSP, &s.QGSP, &s.QTSP}) a->resize(kMaxWells);
  s.CINJ.resize(kMaxWells, kComponents);
  for (PerCompletion* a : {&s.BHFP, &s.PID, &s.BHFPC, &s.LAMO, &s.LAMW, &s.LAMG, &s.TMOB, &s.GHEAD,
                           &s.CUMOW, &s.CUMWW, &s.CUMGW})
    a->resize(kMaxWells, nz);

  const std::size_t blocks =
      static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) * static_cast<std::size_t>(nz);
  s.pressure_arrays.props.assign(blocks, FaceTermProperties{});
  s.pressure_arrays.faces.assign(blocks, MobilityCapture{});
  s.pressure_arrays.line_w.assign(blocks, real(0.0));
  s.pressure_arrays.line_q.assign(blocks, real(0.0));
  const bool slices = solved_by_slices(ny, nz);
  s.pressure_arrays.slice_band.assign(slices ? blocks * (2 * std::size_t(nz) + 1) : 0, 0.0);
  s.pressure_arrays.slice_x.assign(slices ? std::size_t(nx) * std::size_t(nz) : 0, 0.0);
  for (std::vector<double>* f : {&s.pressure_arrays.face_dp, &s.pressure_arrays.face_steps,
                                 &s.pressure_arrays.face_pmax, &s.pressure_arrays.face_sorted})
    f->assign(3 * blocks, 0.0);
  s.transport_arrays.resize(nx, ny, nz);
  s.sweep_listing.blocks.assign(blocks, SweepListing::UpdateBlock{});
  s.sweep_cache.water_density.assign(blocks, real(0.0));
  s.sweep_cache.pcow.assign(blocks, real(0.0));
  s.sweep_cache.krw.assign(blocks, real(0.0));
  s.sweep_cache.pcow_sw.assign(blocks, real(0.0));
  s.sweep_cache.cr_old.assign(blocks, real(0.0));
  s.sweep_cache.props.assign(blocks, SweptProperties{});
  s.sweep_cache.pcow_formed = s.sweep_cache.props_formed = false;
  const bool books_kept = s.transport_books.kept;
  s.transport_books = TransportBooks{};
  s.transport_books.kept = books_kept;
  s.transport_books.well_mass.assign(kMaxWells, std::array<double, kComponents>{});
  s.transport_books.well_water.assign(kMaxWells, 0.0);
  s.transport_books.bulk.assign(blocks, 0.0);
  s.history.size();
}

namespace {
double memory_cap_for_testing = 0;
}  // namespace

void set_memory_cap_for_testing(double bytes) {
  memory_cap_for_testing = bytes;
}

double memory_bytes() {
  double bytes = std::numeric_limits<double>::max();
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0) bytes = double(pages) * double(page);
#endif
  if (memory_cap_for_testing > 0 && memory_cap_for_testing < bytes) bytes = memory_cap_for_testing;
  return bytes;
}

double state_bytes(int nx, int ny, int nz) {
  const double blocks = double(nx) * double(ny) * double(nz);
  constexpr double kGrids = 70;  // block arrays of the state, the faces and concentrations
  const double grids = kGrids * sizeof(real) * blocks;
  const double work =
      blocks * (sizeof(FaceTermProperties) + sizeof(MobilityCapture) + 3 * sizeof(PowMemo) +
                sizeof(BlockDispersion) + 12 * sizeof(real) + sizeof(SweepListing::UpdateBlock) +
                5 * sizeof(real) + sizeof(SweptProperties) + 12 * sizeof(double));
  const double band = blocks * (2.0 * double(ny) * double(nz) + 1.0) * sizeof(real);
  const double half_band = double(ny) * double(nz);
  const double iterative = half_band > kDirectMaxHalfBand
                               ? blocks * (sizeof(SevenPointRow) + 7 * sizeof(double)) +
                                     3 * (blocks + 2 * half_band) * sizeof(double)
                               : 0.0;
  const double slices =
      solved_by_slices(ny, nz) ? blocks * (2.0 * double(nz) + 1.0) * sizeof(double) : 0;
  const double wells = double(kMaxWells) * (11.0 * double(nz) + 16.0) * sizeof(real);
  return grids + work + band + iterative + slices + wells;
}

}  // namespace quelm::inline QUELM_PRECISION_NS
