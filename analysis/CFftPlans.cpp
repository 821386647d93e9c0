#include "analysis/CFftPlans.h"

#include <fftw3.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include <map>
#include <mutex>

namespace {

struct CPlanPair {
  fftw_plan m_forward = nullptr;
  fftw_plan m_inverse = nullptr;
};

// Plans live for the process (a size used once is usually used again) and
// are given back with FFTW's own state at its end.
struct CPlanStore {
  std::mutex m_lock;      // the map; held only to look up or add
  std::mutex m_planning;  // FFTW's planner, which is not thread-safe
  std::map<std::size_t, CPlanPair> m_plans;
  ~CPlanStore() {
    for (auto& [size, pair] : m_plans) {
      fftw_destroy_plan(pair.m_forward);
      fftw_destroy_plan(pair.m_inverse);
    }
    fftw_cleanup();
  }

  const CPlanPair* Find(std::size_t n) {
    const std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_plans.find(n);
    return found != m_plans.end() ? &found->second : nullptr;
  }
};

// A size already planned is found without waiting for a plan of another size
// being made (a map's entries stay where they are).
const CPlanPair& PlansFor(std::size_t n) {
  static CPlanStore store;
  if (const CPlanPair* pair = store.Find(n)) return *pair;
  const std::lock_guard<std::mutex> planning(store.m_planning);
  if (const CPlanPair* pair = store.Find(n)) return *pair;
  // Planned on a scratch array: FFTW_ESTIMATE never touches it, and the plans
  // then run on the caller's buffers (page-aligned, as FFTW's own) through
  // the new-array interface.
  CPlanPair pair;
  double* scratch = fftw_alloc_real(2 * (n / 2 + 1));
  fftw_complex* bins = fftw_alloc_complex(n / 2 + 1);
  const int size = static_cast<int>(n);
  pair.m_forward = fftw_plan_dft_r2c_1d(size, scratch, bins, FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
  pair.m_inverse = fftw_plan_dft_c2r_1d(size, bins, scratch, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
  fftw_free(scratch);
  fftw_free(bins);
  const std::lock_guard<std::mutex> guard(store.m_lock);
  return store.m_plans.emplace(n, pair).first->second;
}

}  // namespace

void CFftPlans::AdviseHugePages() {
#if defined(__GLIBC__)
  constexpr std::size_t kHugePage = std::size_t(2) << 20;
  constexpr int kHeapBlock = 32 << 20;   // the largest block glibc will serve from the heap
  constexpr int kPad = 64 << 20;         // room for FFTW's tables past it
  constexpr int kKept = 256 << 20;       // never given back below this
  mallopt(M_ARENA_MAX, 1);  // a planning thread allocates from the same advised heap
  mallopt(M_MMAP_THRESHOLD, kHeapBlock);
  mallopt(M_TRIM_THRESHOLD, kKept);
  mallopt(M_TOP_PAD, kPad);
  // Grow the heap once, advise the grown part, and leave it to malloc.
  void* block = std::malloc(kHeapBlock - 4096);
  const auto from = (reinterpret_cast<std::uintptr_t>(block) + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
  const auto to = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // Under a sanitizer the block is not on the heap: nothing to advise then.
  if (block != nullptr && from < to && to - from <= static_cast<std::uintptr_t>(kKept)) {
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);  // advice only
  }
  std::free(block);
#endif
}

CBulkArray<double> CFftPlans::Buffer(std::size_t n) { return MakeBulkArray<double>(2 * (n / 2 + 1)); }

void CFftPlans::Prepare(std::size_t n) { PlansFor(n); }

void CFftPlans::Forward(std::size_t n, const double* values, double* bins) {
  fftw_execute_dft_r2c(PlansFor(n).m_forward, const_cast<double*>(values), reinterpret_cast<fftw_complex*>(bins));
}

void CFftPlans::Inverse(std::size_t n, double* bins, double* values) {
  fftw_execute_dft_c2r(PlansFor(n).m_inverse, reinterpret_cast<fftw_complex*>(bins), values);
}

std::size_t CFftPlans::GoodSize(std::size_t n) {
  std::size_t best = 0;
  for (std::size_t five = 1;; five *= 5) {
    std::size_t m = five;
    while (m < n) m *= 2;
    if (best == 0 || m < best) best = m;
    if (five >= n) return std::max<std::size_t>(best, 2);
  }
}
