#include "analysis/CFftPlans.h"

#include <fftw3.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <map>
#include <mutex>
#include <vector>

#include "common/CBeside.h"

namespace {

using Complex = std::complex<double>;
constexpr double kTwoPi = 6.283185307179586476925287;
constexpr std::size_t kFine = 1024;          // entries of the fine twiddle table
constexpr std::size_t kPartChunk = 1 << 15;  // pairs a core takes at a time

// A real transform of even size n runs as a complex one of n / 2 points (the
// even values as real parts, the odd ones as imaginary parts) and a pass that
// parts the two halves: FFTW plans a complex transform in a few milliseconds,
// where its real plans of a million points take tens. The pass's twiddles
// exp(-2 pi j k / n), k <= n / 4, are products of a coarse and a fine table.
struct CSizePlan {
  fftw_plan m_forward = nullptr;  // complex, n / 2 points, in place; the inverse runs it too
  std::vector<Complex> m_coarse;  // exp(-2 pi j kFine a / n)
  std::vector<Complex> m_fine;    // exp(-2 pi j b / n), b < kFine

  // part(k, Re W^k, Im W^k) for k in [from, to), within 1 .. n / 4.
  template <typename Part>
  void ForPairs(std::size_t from, std::size_t to, Part part) const {
    for (std::size_t k = from; k < to;) {
      const std::size_t block = k / kFine;
      const double cr = m_coarse[block].real(), ci = m_coarse[block].imag();
      for (const std::size_t end = std::min(to, (block + 1) * kFine); k < end; ++k) {
        const double fr = m_fine[k - block * kFine].real(), fi = m_fine[k - block * kFine].imag();
        part(k, cr * fr - ci * fi, cr * fi + ci * fr);
      }
    }
  }
};

// Plans live for the process (a size used once is usually used again) and
// are given back with FFTW's own state at its end.
struct CPlanStore {
  std::mutex m_lock;      // the map; held only to look up or add
  std::mutex m_planning;  // FFTW's planner, which is not thread-safe
  std::map<std::size_t, CSizePlan> m_plans;
  ~CPlanStore() {
    for (auto& [size, plan] : m_plans) {
      fftw_destroy_plan(plan.m_forward);
    }
    fftw_cleanup();
  }

  const CSizePlan* Find(std::size_t n) {
    const std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_plans.find(n);
    return found != m_plans.end() ? &found->second : nullptr;
  }
};

// A size already planned is found without waiting for a plan of another size
// being made (a map's entries stay where they are). In place and out of place
// are planned apart: FFTW's plans are for one or the other.
const CSizePlan& PlansFor(std::size_t n, bool inPlace) {
  static CPlanStore store;
  const std::size_t key = 2 * n + (inPlace ? 1 : 0);
  if (const CSizePlan* plan = store.Find(key)) return *plan;
  const std::lock_guard<std::mutex> planning(store.m_planning);
  if (const CSizePlan* plan = store.Find(key)) return *plan;
  // Planned on scratch arrays: FFTW_ESTIMATE never touches them, and the plan
  // then runs on the caller's buffers (page-aligned, as FFTW's own) through
  // the new-array interface.
  CSizePlan plan;
  const std::size_t half = n / 2;
  fftw_complex* a = fftw_alloc_complex(half);
  fftw_complex* b = inPlace ? a : fftw_alloc_complex(half);
  const int size = static_cast<int>(half);
  plan.m_forward = fftw_plan_dft_1d(size, a, b, FFTW_FORWARD, FFTW_ESTIMATE);
  if (b != a) fftw_free(b);
  fftw_free(a);
  for (std::size_t k = 0; k <= n / 4; k += kFine)
    plan.m_coarse.push_back(std::polar(1.0, -kTwoPi * k / n));
  for (std::size_t k = 0; k < kFine; ++k)
    plan.m_fine.push_back(std::polar(1.0, -kTwoPi * k / n));
  const std::lock_guard<std::mutex> guard(store.m_lock);
  return store.m_plans.emplace(key, plan).first->second;
}

}  // namespace

void CFftPlans::AdviseHugePages() {
#if defined(__GLIBC__)
  constexpr std::size_t kHugePage = std::size_t(2) << 20;
  constexpr int kHeapBlock = 32 << 20;  // the largest block glibc will serve from the heap
  constexpr int kPad = 64 << 20;        // room for FFTW's tables past it
  constexpr int kKept = 256 << 20;      // never given back below this
  mallopt(M_ARENA_MAX, 1);              // a planning thread allocates from the same advised heap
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

void CFftPlans::Prepare(std::size_t n, bool inPlace) { PlansFor(n, inPlace); }

void CFftPlans::Forward(std::size_t n, const double* values, double* bins) {
  const CSizePlan& plans = PlansFor(n, values == bins);
  // FFTW does not write its input (out of place, without FFTW_DESTROY_INPUT).
  fftw_execute_dft(plans.m_forward, reinterpret_cast<fftw_complex*>(const_cast<double*>(values)),
                   reinterpret_cast<fftw_complex*>(bins));
  // Z = E + j O, E and O the spectra of the even and the odd values:
  // X[k] = E[k] + W^k O[k] and X[N - k] = conj(E[k] - W^k O[k]), N = n / 2,
  // written out in reals.
  const std::size_t half = n / 2;
  const double z0r = bins[0], z0i = bins[1];
  bins[0] = z0r + z0i;
  bins[1] = 0.0;
  bins[2 * half] = z0r - z0i;
  bins[2 * half + 1] = 0.0;
  plans.ForPairs(1, half / 2 + 1, [bins, half](std::size_t k, double wr, double wi) {
    double* p = bins + 2 * k;
    double* q = bins + 2 * (half - k);
    const double er = 0.5 * (p[0] + q[0]), ei = 0.5 * (p[1] - q[1]);
    const double orr = 0.5 * (p[1] + q[1]), oi = -0.5 * (p[0] - q[0]);
    const double tr = wr * orr - wi * oi, ti = wr * oi + wi * orr;
    p[0] = er + tr;
    p[1] = ei + ti;
    q[0] = er - tr;
    q[1] = ti - ei;
  });
}

void CFftPlans::Inverse(std::size_t n, double* bins, double* values, const BinPass& prepare) {
  const CSizePlan& plans = PlansFor(n, values == bins);
  // The reverse of Forward's parting, times 2 (so the values come out scaled
  // by n): Z[k] = E + j u, Z[N - k] = conj(E - j u), with
  // E = X[k] + conj(X[N - k]) and u = W^-k (X[k] - conj(X[N - k])).
  // The inverse transform of Z is the forward one of Z[N - k]: each pair is
  // written to the other's place, so the forward plan serves both ways (half
  // the planning and the tables) at no cost.
  const std::size_t half = n / 2;
  if (prepare) {
    prepare(0, 1);
    prepare(half, half + 1);
  }
  const double first = bins[0], last = bins[2 * half];
  bins[0] = first + last;
  bins[1] = first - last;
  // The pairs k, N - k on two cores, each chunk's bins prepared first.
  CBeside::Share(half / 2, kPartChunk, [&](std::size_t from, std::size_t to) {
    const std::size_t a = from + 1, b = to + 1;  // pairs [a, b)
    if (prepare) {
      prepare(a, b);
      const std::size_t upper = std::max(half - b + 1, b);  // N / 2 is its own pair
      if (upper < half - a + 1) prepare(upper, half - a + 1);
    }
    plans.ForPairs(a, b, [bins, half](std::size_t k, double wr, double wi) {
      double* p = bins + 2 * k;
      double* q = bins + 2 * (half - k);
      const double er = p[0] + q[0], ei = p[1] - q[1];
      const double dr = p[0] - q[0], di = p[1] + q[1];
      const double ur = wr * dr + wi * di, ui = wr * di - wi * dr;
      q[0] = er - ui;
      q[1] = ei + ur;
      p[0] = er + ui;
      p[1] = ur - ei;
    });
  });
  fftw_execute_dft(plans.m_forward, reinterpret_cast<fftw_complex*>(bins), reinterpret_cast<fftw_complex*>(values));
}

std::size_t CFftPlans::GoodSize(std::size_t n) {
  std::size_t best = 0;
  for (std::size_t five = 1;; five *= 5) {
    std::size_t m = 2 * five;  // even
    while (m < n)
      m *= 2;
    if (best == 0 || m < best) best = m;
    if (five >= n) return std::max<std::size_t>(best, 2);
  }
}
