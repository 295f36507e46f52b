// Sizing of the simulation state from the grid of the deck, once per run. Every array of the
// state is listed once, with its extent, in kStateArrays: size_state sizes the arrays from it
// and state_bytes counts their bytes from it, so the memory check before sizing asks for what
// the sizing then takes.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "state/simulation_state.h"

namespace quelm::inline QUELM_PRECISION_NS {
namespace {

// The sizes an extent is formed from: the grid's blocks in x, y and z, and what is sized.
struct GridSizes {
  int nx = 0, ny = 0, nz = 0;
  StateSizing what;
};

// Which arrays an array is sized with.
enum class Use {
  kRead,       // filled by the deck's readers: sized for a run and for a deck check
  kStep,       // the time step's: sized for a run
  kTransport,  // the nutrient and microbe transport's: sized for a run that reads its section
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
  kHistoryColumns,   // the history record's columns: the run's and kHistoryPerWell per well
  kHistoryLine,      // characters of the history record's text, before it first grows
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
      return {band_kept(g.nx, g.ny, g.nz) ? blocks * (2 * half_band + 1) : 0};
    case Extent::kIterative:
      return {iterative ? blocks : 0};
    case Extent::kIterativePadded:
      return {iterative ? blocks + 2 * half_band : 0};
    case Extent::kHistoryColumns:
      return {RunHistory::kFixedColumns + RunHistory::kPerWellColumns * std::size_t(kMaxWells)};
    case Extent::kHistoryLine:
      return {RunHistory::kLineCapacity};
  }
  return {};
}

// An array that is a member of the state, and one that is a member of one of its work areas.
template <class Member>
struct Sized {
  Member member;
  Extent extent;
  Use use = Use::kStep;
};
template <class Member>
Sized(Member, Extent) -> Sized<Member>;
template <class Member>
Sized(Member, Extent, Use) -> Sized<Member>;
template <class Area, class Member>
struct SizedIn {
  Area area;
  Member member;
  Extent extent;
  Use use = Use::kStep;
};
template <class Area, class Member>
SizedIn(Area, Member, Extent) -> SizedIn<Area, Member>;
template <class Area, class Member>
SizedIn(Area, Member, Extent, Use) -> SizedIn<Area, Member>;

// The extent of an entry as sized for `g`: empty when `g` does not size its use.
template <class Entry>
Dims dims_for(const Entry& a, const GridSizes& g) {
  const bool sized =
      a.use == Use::kRead || (g.what.solving && (a.use == Use::kStep || g.what.microbial));
  return sized ? dims_of(a.extent, g) : Dims{0};
}

template <class Member>
auto& array_of(Domain& s, const Sized<Member>& a) {
  return s.*a.member;
}
template <class Area, class Member>
auto& array_of(Domain& s, const SizedIn<Area, Member>& a) {
  return (s.*a.area).*a.member;
}

// Every array of the state and its work areas, with its extent and its use, in the order of
// declaration. An array added to the state is added here, and nowhere else, to be sized and
// counted; one a reader fills is marked Use::kRead, or a deck check leaves it empty.
// (The deck's face overrides are not sized: the grid readers append them.)
constexpr auto kStateArrays = std::tuple{
    Sized{&Domain::DX, Extent::kBlock, Use::kRead},
    Sized{&Domain::DY, Extent::kBlock, Use::kRead},
    Sized{&Domain::DZ, Extent::kBlock, Use::kRead},
    Sized{&Domain::ELTOP, Extent::kColumn, Use::kRead},
    Sized{&Domain::ELEV, Extent::kBlock, Use::kRead},
    Sized{&Domain::VP, Extent::kBlock, Use::kRead},
    Sized{&Domain::PHIO, Extent::kBlock, Use::kRead},
    Sized{&Domain::KX, Extent::kBlock, Use::kRead},
    Sized{&Domain::KY, Extent::kBlock, Use::kRead},
    Sized{&Domain::KZ, Extent::kBlock, Use::kRead},
    Sized{&Domain::A1, Extent::kBlock, Use::kRead},
    Sized{&Domain::A2, Extent::kBlock, Use::kRead},
    Sized{&Domain::A3, Extent::kBlock, Use::kRead},
    Sized{&Domain::TX, Extent::kXFace, Use::kRead},
    Sized{&Domain::TY, Extent::kYFace, Use::kRead},
    Sized{&Domain::TZ, Extent::kZFace, Use::kRead},
    Sized{&Domain::P, Extent::kBlock, Use::kRead},
    Sized{&Domain::SO, Extent::kBlock, Use::kRead},
    Sized{&Domain::SW, Extent::kBlock, Use::kRead},
    Sized{&Domain::SG, Extent::kBlock, Use::kRead},
    Sized{&Domain::PBUB, Extent::kBlock, Use::kRead},
    Sized{&Domain::POLD, Extent::kBlock, Use::kRead},
    Sized{&Domain::SOOLD, Extent::kBlock, Use::kRead},
    Sized{&Domain::SWOLD, Extent::kBlock, Use::kRead},
    Sized{&Domain::SGOLD, Extent::kBlock, Use::kRead},
    Sized{&Domain::BOB, Extent::kBlock},
    Sized{&Domain::BWB, Extent::kBlock},
    Sized{&Domain::BGB, Extent::kBlock},
    Sized{&Domain::CT, Extent::kBlock},
    Sized{&Domain::VPOLD, Extent::kBlock},
    Sized{&Domain::BOBOLD, Extent::kBlock},
    Sized{&Domain::BWBOLD, Extent::kBlock},
    Sized{&Domain::BGBOLD, Extent::kBlock},
    Sized{&Domain::CTOLD, Extent::kBlock},
    Sized{&Domain::FIPL, Extent::kLayerFluids},
    Sized{&Domain::VWX, Extent::kBlock},
    Sized{&Domain::VWY, Extent::kBlock},
    Sized{&Domain::VWZ, Extent::kBlock},
    // The well table: well definitions are read in the data periods, inside the time loop,
    // so it takes its full capacity here.
    Sized{&Domain::WELLID, Extent::kWell, Use::kRead},
    Sized{&Domain::IW, Extent::kWell, Use::kRead},
    Sized{&Domain::JW, Extent::kWell, Use::kRead},
    Sized{&Domain::KTOP, Extent::kWell, Use::kRead},
    Sized{&Domain::NLAY, Extent::kWell, Use::kRead},
    Sized{&Domain::WTYPE, Extent::kWell, Use::kRead},
    Sized{&Domain::QOSP, Extent::kWell, Use::kRead},
    Sized{&Domain::QWSP, Extent::kWell, Use::kRead},
    Sized{&Domain::QGSP, Extent::kWell, Use::kRead},
    Sized{&Domain::QTSP, Extent::kWell, Use::kRead},
    Sized{&Domain::CINJ, Extent::kWellComponent, Use::kRead},
    Sized{&Domain::BHFP, Extent::kCompletion, Use::kRead},
    Sized{&Domain::PID, Extent::kCompletion, Use::kRead},
    Sized{&Domain::BHFPC, Extent::kCompletion, Use::kRead},
    Sized{&Domain::LAMO, Extent::kCompletion, Use::kRead},
    Sized{&Domain::LAMW, Extent::kCompletion, Use::kRead},
    Sized{&Domain::LAMG, Extent::kCompletion, Use::kRead},
    Sized{&Domain::TMOB, Extent::kCompletion, Use::kRead},
    Sized{&Domain::GHEAD, Extent::kCompletion, Use::kRead},
    Sized{&Domain::CUMOW, Extent::kCompletion, Use::kRead},
    Sized{&Domain::CUMWW, Extent::kCompletion, Use::kRead},
    Sized{&Domain::CUMGW, Extent::kCompletion, Use::kRead},
    Sized{&Domain::BLKWELL, Extent::kBlock, Use::kRead},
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
    Sized{&Domain::DISP, Extent::kDispersion, Use::kRead},
    Sized{&Domain::C, Extent::kConcentration, Use::kRead},
    Sized{&Domain::PHIRED, Extent::kBlock},
    Sized{&Domain::KFAC, Extent::kBlock, Use::kRead},
    Sized{&Domain::QGMIC, Extent::kBlock},

    SizedIn{&Domain::pressure_arrays, &PressureArrays::props, Extent::kBlock},
    SizedIn{&Domain::pressure_arrays, &PressureArrays::faces, Extent::kBlock},
    SizedIn{&Domain::pressure_arrays, &PressureArrays::line_w, Extent::kBlock},
    SizedIn{&Domain::pressure_arrays, &PressureArrays::line_q, Extent::kBlock},
    SizedIn{&Domain::pressure_arrays, &PressureArrays::slice_band, Extent::kSliceBand},
    SizedIn{&Domain::pressure_arrays, &PressureArrays::slice_x, Extent::kSlice},
    SizedIn{&Domain::pressure_arrays, &PressureArrays::resolution_faces, Extent::kFlowingFaces},

    SizedIn{&Domain::transport_arrays, &TransportArrays::speed_memo, Extent::kBlock,
            Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::release_memo, Extent::kBlock,
            Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::kfac_memo, Extent::kBlock,
            Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::dispersion, Extent::kBlock,
            Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::MW, Extent::kBlock, Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::ME, Extent::kBlock, Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::MS, Extent::kBlock, Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::MN, Extent::kBlock, Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::MT, Extent::kBlock, Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::MB, Extent::kBlock, Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::MD, Extent::kBlock, Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::MR, Extent::kBlock, Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::MX, Extent::kBlock, Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::band, Extent::kTransportBand,
            Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::R, Extent::kBlock, Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::Y, Extent::kBlock, Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::X, Extent::kBlock, Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::rows, Extent::kIterative, Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::rhs, Extent::kIterative, Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::inverse_pivot, Extent::kIterative,
            Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::r, Extent::kIterative, Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::v, Extent::kIterative, Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::t, Extent::kIterative, Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::x, Extent::kIterativePadded,
            Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::phat, Extent::kIterativePadded,
            Use::kTransport},
    SizedIn{&Domain::transport_arrays, &TransportArrays::basis, Extent::kIterative,
            Use::kTransport},

    SizedIn{&Domain::sweep_listing, &SweepListing::blocks, Extent::kBlock},
    SizedIn{&Domain::sweep_cache, &SweepCache::water_density, Extent::kBlock},
    SizedIn{&Domain::sweep_cache, &SweepCache::pcow, Extent::kBlock},
    SizedIn{&Domain::sweep_cache, &SweepCache::krw, Extent::kBlock},
    SizedIn{&Domain::sweep_cache, &SweepCache::pcow_sw, Extent::kBlock},
    SizedIn{&Domain::sweep_cache, &SweepCache::cr_old, Extent::kBlock},
    SizedIn{&Domain::sweep_cache, &SweepCache::props, Extent::kBlock},

    SizedIn{&Domain::transport_books, &TransportBooks::well_mass, Extent::kWell},
    SizedIn{&Domain::transport_books, &TransportBooks::well_water, Extent::kWell},
    SizedIn{&Domain::transport_books, &TransportBooks::bulk, Extent::kBlock, Use::kTransport},
    SizedIn{&Domain::history, &RunHistory::values, Extent::kHistoryColumns},
    SizedIn{&Domain::history, &RunHistory::kind, Extent::kHistoryColumns},
    SizedIn{&Domain::history, &RunHistory::text_value, Extent::kHistoryColumns},
    SizedIn{&Domain::history, &RunHistory::text, Extent::kHistoryColumns},
    SizedIn{&Domain::history, &RunHistory::text_size, Extent::kHistoryColumns},
    SizedIn{&Domain::history, &RunHistory::line, Extent::kHistoryLine},
    SizedIn{&Domain::history, &RunHistory::header_ids, Extent::kWell},
    SizedIn{&Domain::history, &RunHistory::header_types, Extent::kWell},
    SizedIn{&Domain::history, &RunHistory::well_totals, Extent::kWell},
    SizedIn{&Domain::history, &RunHistory::total_ids, Extent::kWell},
};

// Sizing of each kind of array to its extent, every value zero (T{}). The storage is given up
// first, so that an array sized smaller (or empty) keeps no capacity of its earlier extent.
template <class A>
void release(A& a) {
  std::remove_reference_t<decltype(a.v)>().swap(a.v);
}
template <class T>
void size_array(BlockArray3<T>& a, const Dims& d) {
  release(a);
  a.resize(int(d.n1), int(d.n2), int(d.n3));
}
template <class T>
void size_array(Array3<T>& a, const Dims& d) {
  release(a);
  a.resize(int(d.n1), int(d.n2), int(d.n3));
}
template <class T>
void size_array(Array2<T>& a, const Dims& d) {
  release(a);
  a.resize(int(d.n1), int(d.n2));
}
template <class T>
void size_array(Array1<T>& a, const Dims& d) {
  release(a);
  a.resize(int(d.n1));
}
template <class T>
void size_array(std::vector<T>& a, const Dims& d) {
  std::vector<T>().swap(a);
  a.assign(d.count(), T{});
}
// A text buffer: empty, with room for its extent's characters (and the terminating one).
void size_array(std::string& a, const Dims& d) {
  std::string().swap(a);
  if (d.count() > 0) a.reserve(d.count());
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
template <>
struct ValueOf<std::string> {
  using type = char;
};

template <class Entry>
double bytes_of(const Entry& a, const GridSizes& g) {
  using Array = std::remove_reference_t<decltype(array_of(std::declval<Domain&>(), a))>;
  const std::size_t n = dims_for(a, g).count();
  const double terminator = std::is_same_v<Array, std::string> && n > 0 ? 1.0 : 0.0;
  return (double(n) + terminator) * double(sizeof(typename ValueOf<Array>::type));
}

}  // namespace

void size_state(Domain& s, int nx, int ny, int nz, StateSizing what) {
  const GridSizes g{nx, ny, nz, what};
  s.shape = {nx, ny, long(nx) * ny};
  std::apply([&](const auto&... a) { (size_array(array_of(s, a), dims_for(a, g)), ...); },
             kStateArrays);
  s.KFAC.fill(real(1.0));
  s.transport_arrays.set_grid(nx, ny, nz);
  s.sweep_cache.pcow_formed = s.sweep_cache.props_formed = false;
  s.transport_books.reset_totals();
  s.history.reset_record();
}

double state_bytes(int nx, int ny, int nz, StateSizing what) {
  const GridSizes g{nx, ny, nz, what};
  return std::apply([&](const auto&... a) { return (bytes_of(a, g) + ...); }, kStateArrays);
}

namespace {

double memory_cap_for_testing = 0;

// The first number of a file, or a negative value where the file cannot be read or holds no
// number ("max" of a cgroup without a limit).
double number_in(const char* path) {
  std::ifstream in(path);
  double value = -1;
  if (!(in >> value)) return -1;
  return value;
}

// A "Name:  value kB" line of a /proc file in bytes, or a negative value.
double kilobytes_in(const char* path, std::string_view name) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(name) && line.size() > name.size() && line[name.size()] == ':') {
      double kb = -1;
      std::istringstream(line.substr(name.size() + 1)) >> kb;
      return kb >= 0 ? kb * 1024.0 : -1;
    }
  return -1;
}

// The process's cgroup folder under /sys/fs/cgroup: the v2 path ("0::/path"), or the v1
// memory controller's ("N:memory:/path" mounted at /sys/fs/cgroup/memory).
std::string cgroup_folder(bool v2) {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (v2 && line.starts_with("0::")) return "/sys/fs/cgroup" + path;
    if (!v2 && (controllers == "memory" || controllers.find("memory,") != std::string::npos ||
                controllers.ends_with(",memory")))
      return "/sys/fs/cgroup/memory" + path;
  }
  return "";
}

// Room under the cgroup's limit: the limit less what the cgroup uses now; negative without a
// limit. A v1 group without a limit reports a limit near 2^63. Inside a container the group's
// path may be that of the host while its folder is mounted at the root: the root is tried then.
double cgroup_room() {
  for (const bool v2 : {true, false}) {
    const std::string folder = cgroup_folder(v2);
    if (folder.empty()) continue;
    const std::string root = v2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory";
    for (const std::string& at : {folder, root}) {
      const double limit =
          number_in((at + (v2 ? "/memory.max" : "/memory.limit_in_bytes")).c_str());
      const double used =
          number_in((at + (v2 ? "/memory.current" : "/memory.usage_in_bytes")).c_str());
      if (used < 0) continue;  // no such group folder here
      if (limit < 0 || limit >= 4.0e18) break;
      return std::max(limit - used, 0.0);
    }
  }
  return -1;
}

// Room under a resource limit: the soft limit less what the process holds of it now.
double rlimit_room(int resource, std::string_view held) {
  rlimit r{};
  if (::getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return -1;
  const double have = kilobytes_in("/proc/self/status", held);
  return std::max(double(r.rlim_cur) - std::max(have, 0.0), 0.0);
}

}  // namespace

void set_memory_cap_for_testing(double bytes) {
  memory_cap_for_testing = bytes;
}

MemoryRoom memory_room() {
  MemoryRoom room{std::numeric_limits<double>::max(), "memory"};
  const auto take = [&](double bytes, const char* limit) {
    if (bytes >= 0 && bytes < room.bytes) room = {bytes, limit};
  };
  const double available = kilobytes_in("/proc/meminfo", "MemAvailable");
  if (available >= 0) {
    take(available, "available memory");
  } else {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) take(double(pages) * double(page), "physical memory");
#endif
  }
  take(cgroup_room(), "the cgroup's memory limit");
  take(rlimit_room(RLIMIT_AS, "VmSize"), "the address-space limit");
  take(rlimit_room(RLIMIT_DATA, "VmData"), "the data-segment limit");
  if (memory_cap_for_testing > 0) take(memory_cap_for_testing, "the test cap");
  return room;
}

}  // namespace quelm::inline QUELM_PRECISION_NS
