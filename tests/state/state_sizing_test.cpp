// The memory estimate the grid check asks for is what sizing the state allocates: the bytes
// live on the heap after size_state, counted by this executable's allocation functions, equal
// state_bytes for grids solved by lines and by slices, with the transport solved by its band
// and by the iteration.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "state/simulation_state.h"

namespace {

// Bytes allocated and not yet freed. Each block carries its size in a header ahead of it (the
// replacements are kept out of line: inlined at a call site, the compiler would take the
// header's address arithmetic for an access outside the caller's object).
std::atomic<long long> live_bytes{0};
constexpr std::size_t kHeader = alignof(std::max_align_t);

}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
  void* const block = std::malloc(size + kHeader);
  if (!block) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  live_bytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
  return static_cast<char*>(block) + kHeader;
}
void* operator new[](std::size_t size) {
  return ::operator new(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  if (!p) return;
  char* const block = static_cast<char*>(p) - kHeader;
  live_bytes.fetch_sub(static_cast<long long>(*reinterpret_cast<std::size_t*>(block)),
                       std::memory_order_relaxed);
  std::free(block);
}
void operator delete[](void* p) noexcept {
  ::operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
  ::operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  ::operator delete(p);
}

namespace quelm {
namespace {

// Every grid is at least the start grid (50 x 1 x 2) in each direction, so sizing replaces
// every array of the start grid with one of exactly its new extent.
TEST(StateSizing, EstimateIsWhatSizingAllocates) {
  struct Case {
    int nx, ny, nz;
    const char* what;
  };
  for (const Case& c : {
           Case{50, 1, 2, "the start grid: x lines, transport by the band"},
           Case{64, 1, 3, "one x-z slice, transport by the band"},
           Case{50, 2, 2, "two slices, the widest band solved directly"},
           Case{57, 3, 5, "slices, transport by the iteration"},
       }) {
    const long long before = live_bytes.load();
    long long allocated = 0;
    {
      Domain s;
      size_state(s, c.nx, c.ny, c.nz);
      allocated = live_bytes.load() - before;
    }
    // Freed with the state: the counter pairs each release with its allocation.
    const long long left = live_bytes.load() - before;
    EXPECT_EQ(double(allocated), state_bytes(c.nx, c.ny, c.nz)) << c.what;
    EXPECT_EQ(left, 0) << c.what;
  }
}

}  // namespace
}  // namespace quelm
