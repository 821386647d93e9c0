#pragma once
// Real FFTs of any even size through FFTW (double precision), in place or out
// of place. A size's plan is made once, on first use, and shared by every
// later call: the planner is not thread-safe, so making a plan takes a lock;
// running one does not.

#include <complex>
#include <cstddef>
#include <functional>

#include "common/CBulkMemory.h"

class CFftPlans {
 public:
  // A zeroed buffer for a transform of size n: n values, or n / 2 + 1 bins
  // (2 * (n / 2 + 1) doubles), in bulk memory; empty when refused.
  static CBulkArray<double> Buffer(std::size_t n);
  static std::complex<double>* Bins(double* buffer) { return reinterpret_cast<std::complex<double>*>(buffer); }
  static const std::complex<double>* Bins(const double* buffer) {
    return reinterpret_cast<const std::complex<double>*>(buffer);
  }

  // Makes the plan of size n now (it is otherwise made on first use).
  static void Prepare(std::size_t n, bool inPlace);
  // n values give n / 2 + 1 bins, unnormalised, bin k at Position(n, k);
  // `bins` is `values` (in place: no second buffer; a small size plans
  // dearer so) or a second buffer (values kept).
  static void Forward(std::size_t n, const double* values, double* bins);
  // n / 2 + 1 bins (spent) give n values, scaled by n; in place when `values`
  // is `bins`. `prepare`, when given, is called once for each run of bins just
  // before they are read, perhaps on another thread: a pass over the bins
  // fused with the transform's own. A run is `count` positions from
  // `position`, holding bins first, first + step, ...
  using BinPass = std::function<void(std::size_t position, std::size_t count, std::size_t first, std::size_t step)>;
  static void Inverse(std::size_t n, double* bins, double* values, const BinPass& prepare = nullptr);
  // Where bin k of a transform of size n lies: at k, or, for a multiple of 8
  // above 131072, the even bins in order in the first half and the odd ones
  // in the second (the transform runs as two halves, one on each core;
  // reordering would cost a pass); bin n / 2 is last either way.
  static std::size_t Position(std::size_t n, std::size_t k);

  // For a one-shot process (the command line): FFTW's own tables for a
  // million-point transform then come from memory advised for huge pages,
  // which halves the cost of the first plan and the first transforms (their
  // 4 KiB page faults are most of it). It tunes the process's allocator
  // (large blocks from the heap, kept), so a long-running program skips it.
  // Main thread, before any other thread starts (the allocator's settings are
  // not guarded against allocations made meanwhile).
  static void AdviseHugePages();

  // The smallest even size >= n whose only prime factors are 2 and 5: near a
  // million points these (split in two halves) run faster than the power of
  // two above, whole process (1000000 against 2^20: about 7 %), and sizes with
  // factors 3 or 7 no faster.
  static std::size_t GoodSize(std::size_t n);
};
