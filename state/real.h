// The simulation's real. The simulation rooms are compiled twice from the same sources: once
// with reals held in single precision (the default mode) and once, with QUELM_DOUBLE_PRECISION
// defined, in double precision. Each build lives in its own inline namespace, so both link into
// one executable and quelm::Domain names the build a translation unit was compiled for.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#ifdef QUELM_DOUBLE_PRECISION
#define QUELM_PRECISION_NS double_precision
#else
#define QUELM_PRECISION_NS single_precision
#endif

namespace quelm::inline QUELM_PRECISION_NS {

#ifdef QUELM_DOUBLE_PRECISION
using real = double;
#else
using real = float;
#endif

// "single" or "double": the mode's name on the command line.
inline constexpr const char* kPrecisionName = sizeof(real) == sizeof(double) ? "double" : "single";

// A value evaluated in double, rounded to the real for storage: the one rounding of every stored
// result (a no-op in double precision).
inline constexpr real to_real(double v) {
  return static_cast<real>(v);
}

// Whether two reals are the same bit for bit: a value formed from one may stand for a value
// formed from the other only then (0 and -0 differ, a NaN matches only its own bits).
inline bool same_bits(real a, real b) {
  using Bits = std::conditional_t<sizeof(real) == sizeof(double), std::uint64_t, std::uint32_t>;
  return std::bit_cast<Bits>(a) == std::bit_cast<Bits>(b);
}

}  // namespace quelm::inline QUELM_PRECISION_NS
