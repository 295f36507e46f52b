// Sizing of the simulation state from the grid of the deck, once per run. Every array of the
// state is listed once, with its extent, in kStateArrays: size_state sizes the arrays from it
// and state_bytes counts their bytes from it, so the memory check before sizing asks for what
// the sizing then takes.
#include <cstddef>
#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>
#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

// The sizes an extent is formed from: the grid's blocks in x, y and z.
struct GridSizes {
  int nx = 0, ny = 0, nz = 0;
};

// How far an array of the state reaches, in up to three indices.
enum class Extent {
  kBlock,            // NX x NY x NZ, one value per block
  kXFace,            // NX+1 x NY x NZ
  kYFace,            // NX x NY+1 x NZ
  kZFace,            // NX x NY x NZ+1
  kConcentration,    // NX x NY x 2 NZ: the nutrient's layers, then the microbe's
  kColumn,           // NX x NY
  kLayerFluids,      // NZ x 4: oil, water, solution and free gas in place by layer
  kDispersion,       // 3 directions x 2 components
  kWell,             // kMaxWells
  kWellComponent,    // kMaxWells x 2 components
  kCompletion,       // kMaxWells x NZ, by the completion's absolute layer
  kFlowingFaces,     // 3 per block: the x, y and z faces a block flows through at most
  kSliceBand,        // NX NZ (2 NZ + 1) per row J where the pressure is solved by slices
  kSlice,            // NX NZ where the pressure is solved by slices
  kTransportBand,    // per block, 2 NY NZ + 1: the transport matrix's band
  kIterative,        // per block, where the transport is solved iteratively
  kIterativePadded,  // per block and NY NZ on either side, where solved iteratively
};

// The index ranges of an extent (1 for an index an array does not have).
struct Dims {
  std::size_t n1 = 0, n2 = 1, n3 = 1;
  std::size_t count() const { return n1 * n2 * n3; }
};

Dims dims_of(Extent e, const GridSizes& g) {
  const std::size_t nx = std::size_t(g.nx), ny = std::size_t(g.ny), nz = std::size_t(g.nz);
  const std::size_t blocks = nx * ny * nz, half_band = ny * nz;
  const bool slices = solved_by_slices(g.ny, g.nz);
  const bool iterative = solved_iteratively(g.ny * g.nz);
  switch (e) {
    case Extent::kBlock:
      return {nx, ny, nz};
    case Extent::kXFace:
      return {nx + 1, ny, nz};
    case Extent::kYFace:
      return {nx, ny + 1, nz};
    case Extent::kZFace:
      return {nx, ny, nz + 1};
    case Extent::kConcentration:
      return {nx, ny, std::size_t(kComponents) * nz};
    case Extent::kColumn:
      return {nx, ny};
    case Extent::kLayerFluids:
      return {nz, 4};
    case Extent::kDispersion:
      return {3, std::size_t(kComponents)};
    case Extent::kWell:
      return {std::size_t(kMaxWells)};
    case Extent::kWellComponent:
      return {std::size_t(kMaxWells), std::size_t(kComponents)};
    case Extent::kCompletion:
      return {std::size_t(kMaxWells), nz};
    case Extent::kFlowingFaces:
      return {3 * blocks};
    case Extent::kSliceBand:
      return {slices ? blocks * (2 * nz + 1) : 0};
    case Extent::kSlice:
      return {slices ? nx * nz : 0};
    case Extent::kTransportBand:
      return {blocks * (2 * half_band + 1)};
    case Extent::kIterative:
      return {iterative ? blocks : 0};
    case Extent::kIterativePadded:
      return {iterative ? blocks + 2 * half_band : 0};
  }
  return {};
}

// An array that is a member of the state, and one that is a member of one of its work areas.
template <class Member>
struct Sized {
  Member member;
  Extent extent;
};
template <class Member>
Sized(Member, Extent) -> Sized<Member>;
template <class Area, class Member>
struct SizedIn {
  Area area;
  Member member;
  Extent extent;
};
template <class Area, class Member>
SizedIn(Area, Member, Extent) -> SizedIn<Area, Member>;

template <class Member>
auto& array_of(Domain& s, const Sized<Member>& a) {
  return s.*a.member;
}
template <class Area, class Member>
auto& array_of(Domain& s, const SizedIn<Area, Member>& a) {
  return (s.*a.area).*a.member;
}

// Every array of the state and its work areas, with its extent, in the order of declaration.
// An array added to the state is added here, and nowhere else, to be sized and counted.
// (The deck's face overrides are not sized: the grid readers append them.)
constexpr auto kStateArrays = std::tuple{
    Sized{&Domain::DX, Extent::kBlock},
    Sized{&Domain::DY, Extent::kBlock},
    Sized{&Domain::DZ, Extent::kBlock},
    Sized{&Domain::ELTOP, Extent::kColumn},
    Sized{&Domain::ELEV, Extent::kBlock},
    Sized{&Domain::VP, Extent::kBlock},
    Sized{&Domain::PHIO, Extent::kBlock},
    Sized{&Domain::KX, Extent::kBlock},
    Sized{&Domain::KY, Extent::kBlock},
    Sized{&Domain::KZ, Extent::kBlock},
    Sized{&Domain::A1, Extent::kBlock},
    Sized{&Domain::A2, Extent::kBlock},
    Sized{&Domain::A3, Extent::kBlock},
    Sized{&Domain::TX, Extent::kXFace},
    Sized{&Domain::TY, Extent::kYFace},
    Sized{&Domain::TZ, Extent::kZFace},
    Sized{&Domain::P, Extent::kBlock},
    Sized{&Domain::SO, Extent::kBlock},
    Sized{&Domain::SW, Extent::kBlock},
    Sized{&Domain::SG, Extent::kBlock},
    Sized{&Domain::PBUB, Extent::kBlock},
    Sized{&Domain::POLD, Extent::kBlock},
    Sized{&Domain::SOOLD, Extent::kBlock},
    Sized{&Domain::SWOLD, Extent::kBlock},
    Sized{&Domain::SGOLD, Extent::kBlock},
    Sized{&Domain::BOB, Extent::kBlock},
    Sized{&Domain::BWB, Extent::kBlock},
    Sized{&Domain::BGB, Extent::kBlock},
    Sized{&Domain::CT, Extent::kBlock},
    Sized{&Domain::FIPL, Extent::kLayerFluids},
    Sized{&Domain::VWX, Extent::kBlock},
    Sized{&Domain::VWY, Extent::kBlock},
    Sized{&Domain::VWZ, Extent::kBlock},
    // The well table: well definitions are read in the data periods, inside the time loop,
    // so it takes its full capacity here.
    Sized{&Domain::WELLID, Extent::kWell},
    Sized{&Domain::IW, Extent::kWell},
    Sized{&Domain::JW, Extent::kWell},
    Sized{&Domain::KTOP, Extent::kWell},
    Sized{&Domain::NLAY, Extent::kWell},
    Sized{&Domain::WTYPE, Extent::kWell},
    Sized{&Domain::QOSP, Extent::kWell},
    Sized{&Domain::QWSP, Extent::kWell},
    Sized{&Domain::QGSP, Extent::kWell},
    Sized{&Domain::QTSP, Extent::kWell},
    Sized{&Domain::CINJ, Extent::kWellComponent},
    Sized{&Domain::BHFP, Extent::kCompletion},
    Sized{&Domain::PID, Extent::kCompletion},
    Sized{&Domain::BHFPC, Extent::kCompletion},
    Sized{&Domain::LAMO, Extent::kCompletion},
    Sized{&Domain::LAMW, Extent::kCompletion},
    Sized{&Domain::LAMG, Extent::kCompletion},
    Sized{&Domain::TMOB, Extent::kCompletion},
    Sized{&Domain::GHEAD, Extent::kCompletion},
    Sized{&Domain::CUMOW, Extent::kCompletion},
    Sized{&Domain::CUMWW, Extent::kCompletion},
    Sized{&Domain::CUMGW, Extent::kCompletion},
    Sized{&Domain::BLKWELL, Extent::kBlock},
    Sized{&Domain::QOB, Extent::kBlock},
    Sized{&Domain::QWB, Extent::kBlock},
    Sized{&Domain::QGB, Extent::kBlock},
    Sized{&Domain::QOBP, Extent::kBlock},
    Sized{&Domain::QWBP, Extent::kBlock},
    Sized{&Domain::QGBP, Extent::kBlock},
    Sized{&Domain::AW, Extent::kBlock},
    Sized{&Domain::AE, Extent::kBlock},
    Sized{&Domain::AS, Extent::kBlock},
    Sized{&Domain::AN, Extent::kBlock},
    Sized{&Domain::AT, Extent::kBlock},
    Sized{&Domain::AB, Extent::kBlock},
    Sized{&Domain::E, Extent::kBlock},
    Sized{&Domain::B, Extent::kBlock},
    Sized{&Domain::GO, Extent::kBlock},
    Sized{&Domain::GW, Extent::kBlock},
    Sized{&Domain::GG, Extent::kBlock},
    Sized{&Domain::RHSQ, Extent::kBlock},
    Sized{&Domain::TLOW, Extent::kBlock},
    Sized{&Domain::TLOE, Extent::kBlock},
    Sized{&Domain::TLOS, Extent::kBlock},
    Sized{&Domain::TLON, Extent::kBlock},
    Sized{&Domain::TLOT, Extent::kBlock},
    Sized{&Domain::TLOB, Extent::kBlock},
    Sized{&Domain::TLWW, Extent::kBlock},
    Sized{&Domain::TLWE, Extent::kBlock},
    Sized{&Domain::TLWS, Extent::kBlock},
    Sized{&Domain::TLWN, Extent::kBlock},
    Sized{&Domain::TLWT, Extent::kBlock},
    Sized{&Domain::TLWB, Extent::kBlock},
    Sized{&Domain::DISP, Extent::kDispersion},
    Sized{&Domain::C, Extent::kConcentration},
    Sized{&Domain::PHIRED, Extent::kBlock},
    Sized{&Domain::KFAC, Extent::kBlock},
    Sized{&Domain::QGMIC, Extent::kBlock},

    SizedIn{&Domain::pressure_arrays, &PressureArrays::props, Extent::kBlock},
    SizedIn{&Domain::pressure_arrays, &PressureArrays::faces, Extent::kBlock},
    SizedIn{&Domain::pressure_arrays, &PressureArrays::line_w, Extent::kBlock},
    SizedIn{&Domain::pressure_arrays, &PressureArrays::line_q, Extent::kBlock},
    SizedIn{&Domain::pressure_arrays, &PressureArrays::slice_band, Extent::kSliceBand},
    SizedIn{&Domain::pressure_arrays, &PressureArrays::slice_x, Extent::kSlice},
    SizedIn{&Domain::pressure_arrays, &PressureArrays::resolution_faces, Extent::kFlowingFaces},

    SizedIn{&Domain::transport_arrays, &TransportArrays::speed_memo, Extent::kBlock},
    SizedIn{&Domain::transport_arrays, &TransportArrays::release_memo, Extent::kBlock},
    SizedIn{&Domain::transport_arrays, &TransportArrays::kfac_memo, Extent::kBlock},
    SizedIn{&Domain::transport_arrays, &TransportArrays::dispersion, Extent::kBlock},
    SizedIn{&Domain::transport_arrays, &TransportArrays::MW, Extent::kBlock},
    SizedIn{&Domain::transport_arrays, &TransportArrays::ME, Extent::kBlock},
    SizedIn{&Domain::transport_arrays, &TransportArrays::MS, Extent::kBlock},
    SizedIn{&Domain::transport_arrays, &TransportArrays::MN, Extent::kBlock},
    SizedIn{&Domain::transport_arrays, &TransportArrays::MT, Extent::kBlock},
    SizedIn{&Domain::transport_arrays, &TransportArrays::MB, Extent::kBlock},
    SizedIn{&Domain::transport_arrays, &TransportArrays::MD, Extent::kBlock},
    SizedIn{&Domain::transport_arrays, &TransportArrays::MR, Extent::kBlock},
    SizedIn{&Domain::transport_arrays, &TransportArrays::MX, Extent::kBlock},
    SizedIn{&Domain::transport_arrays, &TransportArrays::band, Extent::kTransportBand},
    SizedIn{&Domain::transport_arrays, &TransportArrays::R, Extent::kBlock},
    SizedIn{&Domain::transport_arrays, &TransportArrays::Y, Extent::kBlock},
    SizedIn{&Domain::transport_arrays, &TransportArrays::X, Extent::kBlock},
    SizedIn{&Domain::transport_arrays, &TransportArrays::rows, Extent::kIterative},
    SizedIn{&Domain::transport_arrays, &TransportArrays::rhs, Extent::kIterative},
    SizedIn{&Domain::transport_arrays, &TransportArrays::inverse_pivot, Extent::kIterative},
    SizedIn{&Domain::transport_arrays, &TransportArrays::r, Extent::kIterative},
    SizedIn{&Domain::transport_arrays, &TransportArrays::v, Extent::kIterative},
    SizedIn{&Domain::transport_arrays, &TransportArrays::t, Extent::kIterative},
    SizedIn{&Domain::transport_arrays, &TransportArrays::x, Extent::kIterativePadded},
    SizedIn{&Domain::transport_arrays, &TransportArrays::phat, Extent::kIterativePadded},
    SizedIn{&Domain::transport_arrays, &TransportArrays::basis, Extent::kIterative},

    SizedIn{&Domain::sweep_listing, &SweepListing::blocks, Extent::kBlock},
    SizedIn{&Domain::sweep_cache, &SweepCache::water_density, Extent::kBlock},
    SizedIn{&Domain::sweep_cache, &SweepCache::pcow, Extent::kBlock},
    SizedIn{&Domain::sweep_cache, &SweepCache::krw, Extent::kBlock},
    SizedIn{&Domain::sweep_cache, &SweepCache::pcow_sw, Extent::kBlock},
    SizedIn{&Domain::sweep_cache, &SweepCache::cr_old, Extent::kBlock},
    SizedIn{&Domain::sweep_cache, &SweepCache::props, Extent::kBlock},
};

// Sizing of each kind of array to its extent, every value zero (T{}).
template <class T>
void size_array(BlockArray3<T>& a, const Dims& d) {
  a.resize(int(d.n1), int(d.n2), int(d.n3));
}
template <class T>
void size_array(Array3<T>& a, const Dims& d) {
  a.resize(int(d.n1), int(d.n2), int(d.n3));
}
template <class T>
void size_array(Array2<T>& a, const Dims& d) {
  a.resize(int(d.n1), int(d.n2));
}
template <class T>
void size_array(Array1<T>& a, const Dims& d) {
  a.resize(int(d.n1));
}
template <class T>
void size_array(std::vector<T>& a, const Dims& d) {
  a.assign(d.count(), T{});
}

// The type of one value of an array: what its storage vector holds.
template <class A>
struct ValueOf {
  using type = typename decltype(std::declval<A&>().v)::value_type;
};
template <class T>
struct ValueOf<std::vector<T>> {
  using type = T;
};

template <class Entry>
double bytes_of(const Entry& a, const GridSizes& g) {
  using Array = std::remove_reference_t<decltype(array_of(std::declval<Domain&>(), a))>;
  return double(dims_of(a.extent, g).count()) * double(sizeof(typename ValueOf<Array>::type));
}

}  // namespace

void size_state(Domain& s, int nx, int ny, int nz) {
  const GridSizes g{nx, ny, nz};
  s.shape = {nx, ny, long(nx) * ny};
  std::apply([&](const auto&... a) { (size_array(array_of(s, a), dims_of(a.extent, g)), ...); },
             kStateArrays);
  s.KFAC.fill(real(1.0));
  s.transport_arrays.set_grid(nx, ny, nz);
  s.sweep_cache.pcow_formed = s.sweep_cache.props_formed = false;
}

double state_bytes(int nx, int ny, int nz) {
  const GridSizes g{nx, ny, nz};
  return std::apply([&](const auto&... a) { return (bytes_of(a, g) + ...); }, kStateArrays);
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

}  // namespace quelm::inline QUELM_PRECISION_NS
