// The memory estimate the grid check asks for is what sizing the state allocates: the bytes
// live on the heap after size_state, counted by this executable's allocation functions, equal
// state_bytes for grids solved by lines and by slices, with the transport solved by its band
// and by the iteration, without the transport (KMIC 0) and for a deck check.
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

// Every case's estimate is what sizing allocates, whatever the sizing leaves empty: the start
// grid's arrays are given up, not kept at their earlier capacity.
TEST(StateSizing, EstimateIsWhatSizingAllocates) {
  struct Case {
    int nx, ny, nz;
    StateSizing what;
    const char* what_text;
  };
  constexpr StateSizing kRun{}, kNoTransport{.microbial = false}, kCheck{.solving = false};
  for (const Case& c : {
           Case{50, 1, 2, kRun, "the start grid: x lines, transport by the band"},
           Case{64, 1, 3, kRun, "one x-z slice, transport by the band"},
           Case{50, 2, 2, kRun, "two slices, the widest band solved directly"},
           Case{57, 3, 5, kRun, "slices, transport by the iteration"},
           Case{50, 1, 2, kNoTransport, "the start grid with KMIC 0"},
           Case{57, 3, 5, kNoTransport, "slices with KMIC 0"},
           Case{4, 1, 1, kNoTransport, "a grid smaller than the start grid, KMIC 0"},
           Case{57, 3, 5, kCheck, "a deck check"},
           Case{5, 60, 60, kRun, "the iteration without its 518 MB band"},
       }) {
    const long long before = live_bytes.load();
    long long allocated = 0;
    {
      Domain s;
      size_state(s, c.nx, c.ny, c.nz, c.what);
      allocated = live_bytes.load() - before;
    }
    // Freed with the state: the counter pairs each release with its allocation.
    const long long left = live_bytes.load() - before;
    EXPECT_EQ(double(allocated), state_bytes(c.nx, c.ny, c.nz, c.what)) << c.what_text;
    EXPECT_EQ(left, 0) << c.what_text;
  }
}

// What the sizing leaves out is what dominated the large grids: with KMIC 0 no transport (on
// 180 x 180 x 3 the band alone was 420 MB of 549), beyond 512 MB no band beside the iteration,
// and in a deck check nothing the time step alone uses.
TEST(StateSizing, LargeGridsAreSizedForWhatTheDeckUses) {
  const double run = state_bytes(180, 180, 3);
  const double no_transport = state_bytes(180, 180, 3, {.microbial = false});
  EXPECT_GT(run, 0.5e9);
  EXPECT_LT(no_transport, 0.2 * run);
  EXPECT_LT(no_transport, 1.1e3 * 180 * 180 * 3);  // about 1 kB a block

  // 300 x 300 x 10: its band would be 21.6 GB; the iteration's work area (with the restarted
  // iteration's basis of 31 vectors) is sized alone.
  const double wide = state_bytes(300, 300, 10);
  EXPECT_LT(wide, 1.6e9);
  EXPECT_LT(wide - state_bytes(300, 300, 10, {.microbial = false}), 0.55e9);
  // 40 x 30 x 30 keeps its 259 MB band as the fallback.
  EXPECT_GT(state_bytes(40, 30, 30) - state_bytes(40, 30, 30, {.microbial = false}), 0.259e9);

  const double check = state_bytes(999, 999, 1, {.microbial = false, .solving = false});
  EXPECT_LT(check, 0.15 * state_bytes(999, 999, 1, {.microbial = false}));
}

}  // namespace
}  // namespace quelm
