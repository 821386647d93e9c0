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

// A real transform of even size n runs as a complex one of N = n / 2 points
// (the even values as real parts, the odd ones as imaginary parts) and a pass
// that parts the two halves: FFTW plans a complex transform in a few
// milliseconds, where its real plans of a million points take tens.
//
// When n is a large multiple of 8 the complex transform is split once more,
// into two of Q = N / 2 points, one on each core, with a butterfly pass before
// (forward) or after (inverse): FFTW's quick plans for a quarter of a million
// points run three times as fast as its quick plan for twice that. The
// spectrum then keeps its even bins in the first half and its odd bins in the
// second (Position), which saves reordering it.
//
// Twiddles exp(-2 pi j k / n), k <= n / 2, are products of a coarse and a fine table.
struct CSizePlan {
  fftw_plan m_forward = nullptr;  // complex, in place or not: N points, or Q when split
  bool m_split = false;
  std::vector<Complex> m_coarse;  // exp(-2 pi j kFine a / n)
  std::vector<Complex> m_fine;    // exp(-2 pi j b / n), b < kFine

  Complex Twiddle(std::size_t k) const {
    const Complex& c = m_coarse[k / kFine];
    const Complex& f = m_fine[k % kFine];
    return {c.real() * f.real() - c.imag() * f.imag(), c.real() * f.imag() + c.imag() * f.real()};
  }
};

// Halves of a quarter million points run three times as fast; below two
// chunks a half, the plain transform is quicker.
bool Splits(std::size_t n) { return n % 8 == 0 && n / 4 > kPartChunk; }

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
// are planned apart: FFTW's plans are for one or the other (a split size's
// quarter transforms always run in place).
const CSizePlan& PlansFor(std::size_t n, bool inPlace) {
  static CPlanStore store;
  const bool split = Splits(n);
  const std::size_t key = 2 * n + (inPlace || split ? 1 : 0);
  if (const CSizePlan* plan = store.Find(key)) return *plan;
  const std::lock_guard<std::mutex> planning(store.m_planning);
  if (const CSizePlan* plan = store.Find(key)) return *plan;
  // Planned on scratch arrays: FFTW_ESTIMATE never touches them, and the plan
  // then runs on the caller's buffers (page-aligned, as FFTW's own) through
  // the new-array interface.
  CSizePlan plan;
  plan.m_split = split;
  const std::size_t points = split ? n / 4 : n / 2;
  fftw_complex* a = fftw_alloc_complex(points);
  fftw_complex* b = inPlace || split ? a : fftw_alloc_complex(points);
  plan.m_forward = fftw_plan_dft_1d(static_cast<int>(points), a, b, FFTW_FORWARD, FFTW_ESTIMATE);
  if (b != a) fftw_free(b);
  fftw_free(a);
  for (std::size_t k = 0; k <= n / 2; k += kFine)
    plan.m_coarse.push_back(std::polar(1.0, -kTwoPi * k / n));
  for (std::size_t k = 0; k < kFine; ++k)
    plan.m_fine.push_back(std::polar(1.0, -kTwoPi * k / n));
  const std::lock_guard<std::mutex> guard(store.m_lock);
  return store.m_plans.emplace(key, plan).first->second;
}

// A run of the pairs of bins k, N - k (k = 1 .. N / 2) that the parting pass
// joins, by where they lie: `m_count` pairs, the i-th at positions m_p + i
// and m_q - i, twiddle exponent m_k + i m_step (m_p == m_q for k = N / 2,
// its own pair).
struct CPairRun {
  std::size_t m_p, m_q, m_k, m_step, m_count;
};

// visit(run) for the pairs [from, to) of the N / 2 in order: one run, or one
// a half when split (even bins in the first, odd ones in the second).
template <typename Visit>
void ForPairRuns(bool split, std::size_t n, std::size_t from, std::size_t to, Visit visit) {
  const std::size_t half = n / 2;
  if (!split) {
    if (from < to) visit(CPairRun{from + 1, half - from - 1, from + 1, 1, to - from});
    return;
  }
  const std::size_t quarter = n / 4;
  const std::size_t cut = std::clamp(quarter / 2, from, to);
  // Pair t of the first half joins k = 2 (t + 1); of the second, k = 2 j + 1.
  if (from < cut) visit(CPairRun{from + 1, quarter - from - 1, 2 * (from + 1), 2, cut - from});
  const std::size_t j = cut - quarter / 2;
  if (cut < to) visit(CPairRun{quarter + j, half - 1 - j, 2 * j + 1, 2, to - cut});
}

// part(p, q, W^k) for every pair, chunks taken in turn by two cores;
// before(run) first for each run.
template <typename Part, typename Before>
void ForPairs(const CSizePlan& plans, std::size_t n, double* bins, Part part, Before before) {
  CBeside::Share(n / 4, kPartChunk, [&](std::size_t from, std::size_t to) {
    ForPairRuns(plans.m_split, n, from, to, [&](const CPairRun& run) {
      before(run);
      for (std::size_t i = 0; i < run.m_count; ++i)
        part(bins + 2 * (run.m_p + i), bins + 2 * (run.m_q - i), plans.Twiddle(run.m_k + i * run.m_step));
    });
  });
}

// Runs the quarter plan on both halves of z (N points), one on each core.
void HalvesForward(const CSizePlan& plans, std::size_t n, double* z) {
  const auto half = [&plans](double* at) {
    fftw_execute_dft(plans.m_forward, reinterpret_cast<fftw_complex*>(at), reinterpret_cast<fftw_complex*>(at));
  };
  CBeside second([&] { half(z + n / 2); });  // the second half: Q complex values on
  half(z);
}

// The bins at positions [from, to), all in one half when split (Position's
// layout), as a prepare(position, count, first bin, step) call.
void PrepareRange(const CFftPlans::BinPass& prepare, std::size_t n, bool split, std::size_t from, std::size_t to) {
  if (from >= to) return;
  if (!split) {
    prepare(from, to - from, from, 1);
    return;
  }
  const std::size_t quarter = n / 4;
  if (from < quarter) {
    prepare(from, to - from, 2 * from, 2);
  } else {
    prepare(from, to - from, 2 * (from - quarter) + 1, 2);
  }
}

}  // namespace

void CFftPlans::AdviseHugePages() {
#if defined(__GLIBC__)
  constexpr std::size_t kHugePage = std::size_t(2) << 20;
  constexpr int kHeapBlock = 32 << 20;  // the largest block glibc will serve from the heap
  constexpr int kPad = 64 << 20;        // room for FFTW's tables past it
  constexpr int kKept = 256 << 20;      // never given back below this
  // mallopt is safe only while no other thread allocates: the caller starts none before this.
  mallopt(M_ARENA_MAX, 1);  // NOLINT(concurrency-mt-unsafe): a planning thread allocates from the same advised heap
  mallopt(M_MMAP_THRESHOLD, kHeapBlock);  // NOLINT(concurrency-mt-unsafe)
  mallopt(M_TRIM_THRESHOLD, kKept);       // NOLINT(concurrency-mt-unsafe)
  mallopt(M_TOP_PAD, kPad);               // NOLINT(concurrency-mt-unsafe)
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

std::size_t CFftPlans::Position(std::size_t n, std::size_t k) {
  const std::size_t half = n / 2;
  if (!Splits(n) || k == 0 || k == half) return k;
  return k % 2 == 0 ? k / 2 : n / 4 + k / 2;
}

void CFftPlans::Forward(std::size_t n, const double* values, double* bins) {
  const CSizePlan& plans = PlansFor(n, values == bins);
  const std::size_t half = n / 2;
  if (plans.m_split) {
    // z[k] + z[k + Q] and (z[k] - z[k + Q]) W^2k, Q = N / 2: the two halves'
    // transforms then give the even and the odd bins.
    const std::size_t quarter = n / 4;
    CBeside::Share(quarter, kPartChunk, [&](std::size_t from, std::size_t to) {
      for (std::size_t k = from; k < to; ++k) {
        const double* a = values + 2 * k;
        const double* b = values + 2 * (k + quarter);
        const double sr = a[0] + b[0], si = a[1] + b[1];
        const double dr = a[0] - b[0], di = a[1] - b[1];
        const Complex w = plans.Twiddle(2 * k);
        bins[2 * k] = sr;
        bins[2 * k + 1] = si;
        bins[2 * (k + quarter)] = dr * w.real() - di * w.imag();
        bins[2 * (k + quarter) + 1] = dr * w.imag() + di * w.real();
      }
    });
    HalvesForward(plans, n, bins);
  } else {
    // FFTW does not write its input (out of place, without FFTW_DESTROY_INPUT).
    fftw_execute_dft(plans.m_forward, reinterpret_cast<fftw_complex*>(const_cast<double*>(values)),
                     reinterpret_cast<fftw_complex*>(bins));
  }
  // Z = E + j O, E and O the spectra of the even and the odd values:
  // X[k] = E[k] + W^k O[k] and X[N - k] = conj(E[k] - W^k O[k]), N = n / 2,
  // written out in reals.
  const double z0r = bins[0], z0i = bins[1];
  bins[0] = z0r + z0i;
  bins[1] = 0.0;
  bins[2 * half] = z0r - z0i;
  bins[2 * half + 1] = 0.0;
  ForPairs(
      plans, n, bins,
      [](double* p, double* q, Complex w) {
        const double er = 0.5 * (p[0] + q[0]), ei = 0.5 * (p[1] - q[1]);
        const double orr = 0.5 * (p[1] + q[1]), oi = -0.5 * (p[0] - q[0]);
        const double tr = w.real() * orr - w.imag() * oi, ti = w.real() * oi + w.imag() * orr;
        p[0] = er + tr;
        p[1] = ei + ti;
        q[0] = er - tr;
        q[1] = ti - ei;
      },
      [](const CPairRun&) {});
}

void CFftPlans::Inverse(std::size_t n, double* bins, double* values, const BinPass& prepare) {
  const CSizePlan& plans = PlansFor(n, values == bins);
  const bool split = plans.m_split;
  // The reverse of Forward's parting, times 2 (so the values come out scaled
  // by n): Z[k] = E + j u, Z[N - k] = conj(E - j u), with
  // E = X[k] + conj(X[N - k]) and u = W^-k (X[k] - conj(X[N - k])).
  // The inverse transform of Z is the conjugate of the forward one of conj(Z),
  // so the forward plan serves both ways (half the planning and the tables):
  // conj(Z) is written here, and the conjugate taken where the values are.
  const std::size_t half = n / 2;
  if (prepare) {
    prepare(0, 1, 0, 1);
    prepare(half, 1, half, 1);
  }
  const double first = bins[0], last = bins[2 * half];
  bins[0] = first + last;
  bins[1] = last - first;
  // The pairs on two cores, each run's bins prepared first (its q run less
  // N / 2's own pair, already in its p run).
  ForPairs(
      plans, n, bins,
      [](double* p, double* q, Complex w) {
        const double er = p[0] + q[0], ei = p[1] - q[1];
        const double dr = p[0] - q[0], di = p[1] + q[1];
        const double ur = w.real() * dr + w.imag() * di, ui = w.real() * di - w.imag() * dr;
        p[0] = er - ui;
        p[1] = -(ei + ur);
        q[0] = er + ui;
        q[1] = ei - ur;
      },
      [&](const CPairRun& run) {
        if (!prepare) return;
        PrepareRange(prepare, n, split, run.m_p, run.m_p + run.m_count);
        PrepareRange(prepare, n, split, std::max(run.m_q + 1 - run.m_count, run.m_p + run.m_count), run.m_q + 1);
      });
  if (split) {
    HalvesForward(plans, n, bins);
    // z[k] = A[k] + W^-2k B[k] and z[k + Q] = A[k] - W^-2k B[k], A and B the
    // conjugates of the halves' transforms: the values in order.
    const std::size_t quarter = n / 4;
    CBeside::Share(quarter, kPartChunk, [&](std::size_t from, std::size_t to) {
      for (std::size_t k = from; k < to; ++k) {
        const double* a = bins + 2 * k;
        const double* b = bins + 2 * (k + quarter);
        const double ar = a[0], ai = -a[1], br = b[0], bi = -b[1];
        const Complex w = plans.Twiddle(2 * k);
        const double tr = br * w.real() + bi * w.imag(), ti = bi * w.real() - br * w.imag();
        values[2 * k] = ar + tr;
        values[2 * k + 1] = ai + ti;
        values[2 * (k + quarter)] = ar - tr;
        values[2 * (k + quarter) + 1] = ai - ti;
      }
    });
  } else {
    fftw_execute_dft(plans.m_forward, reinterpret_cast<fftw_complex*>(bins), reinterpret_cast<fftw_complex*>(values));
    // The conjugate, as the values are real and imaginary parts alike.
    for (std::size_t k = 0; k < half; ++k)
      values[2 * k + 1] = -values[2 * k + 1];
  }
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
