// The time loop allocates nothing: every array has its capacity from start-up, formats are
// parsed once per call site and output units reserve their buffers when they open. A whole run
// is made twice in-process with the step cap, once short and once long; the heap allocations
// of the two runs must be the same in number, so the extra steps of the long run allocated
// nothing. A first long run warms the per-call-site format caches.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "driver/driver.h"
#include "support/test_support.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

// Counting replacements of the global allocation functions of this test executable.
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return ::operator new(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace quelm::testing {
namespace {

namespace fs = std::filesystem;

// Heap allocations of one whole run of `deck` in a fresh folder, ended after `cap` steps.
long allocations_of_run(const fs::path& deck, int cap) {
  ScratchDir dir;
  fs::copy_file(deck, dir.path() / "BE3.DAT");
  const fs::path back = fs::current_path();
  fs::current_path(dir.path());
  set_step_cap_for_testing(cap);
  char name[] = "quelm";
  char* argv[] = {name, nullptr};
  std::fflush(stdout);
  const long before = allocations.load();
  const int status = run_quelm(1, argv);
  const long used = allocations.load() - before;
  set_step_cap_for_testing(0);
  fs::current_path(back);
  EXPECT_EQ(status, 0) << deck;
  return used;
}

void expect_steps_allocate_nothing(const fs::path& deck, int short_cap, int long_cap) {
  allocations_of_run(deck, long_cap);  // warm-up: static formats of every call site
  const long short_run = allocations_of_run(deck, short_cap);
  const long long_run = allocations_of_run(deck, long_cap);
  EXPECT_GT(short_run, 0) << "the counter sees the start-up allocations";
  EXPECT_EQ(long_run, short_run) << deck << ": steps " << short_cap + 1 << " to " << long_cap
                                 << " allocated " << long_run - short_run << " times";
}

// Gas cap and two layers: step repeats, restarts from the start-of-step state, implicit wells.
TEST(NoAllocation, BlackOilStepsAllocateNothing) {
  expect_steps_allocate_nothing(source_dir() / "tests/decks/gascap_2layer/BE3.DAT", 2, 15);
}

// Microbial transport, clogging and the transmissibility refresh in every step.
TEST(NoAllocation, MicrobialStepsAllocateNothing) {
  expect_steps_allocate_nothing(source_dir() / "bench/meor_2layer/BE3.DAT", 3, 40);
}

// A grid sized from the deck: ten layers with the microbes on, and a five-spot with rows along
// y; the long runs cross into the next data period, which reads its wells again. Both runs of
// the cross-section end inside the slug, so they end with the same whole-run warnings. The
// microbial five-spot and the cross-section solve their transport iteratively.
TEST(NoAllocation, LargerGridsAllocateNothing) {
  expect_steps_allocate_nothing(source_dir() / "bench/meor_xsection/BE3.DAT", 202, 245);
  expect_steps_allocate_nothing(source_dir() / "bench/fivespot/BE3.DAT", 3, 30);
  expect_steps_allocate_nothing(source_dir() / "bench/fivespot_meor/BE3.DAT", 3, 70);
}

}  // namespace
}  // namespace quelm::testing
