#pragma once
// The played sweep of a range, built once and shared: a window analysing a
// set of measurements of one signal would otherwise rebuild the same
// reference (most of a deconvolution's cost) for every recording. The
// references are immutable; the last few ranges asked for are kept.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "analysis/CSweepReference.h"

class SweepReferenceCache {
 public:
  static constexpr std::size_t kKept = 4;  // ranges kept, the least recently used dropped first

  // Any thread. The reference of [fMin, fMax], built by the first caller (the
  // others asking for the same range wait for it); null when the range makes
  // no signal.
  std::shared_ptr<const CSweepReference> For(double fMin, double fMax);

  // The process's own cache, for callers with no reason to keep their own.
  static SweepReferenceCache& Shared();

 private:
  struct Entry {
    double m_fMin = 0.0, m_fMax = 0.0;
    std::once_flag m_built;
    std::shared_ptr<const CSweepReference> m_reference;
  };
  std::mutex m_lock;                              // guards m_entries, never held while building
  std::vector<std::shared_ptr<Entry>> m_entries;  // most recently used last
};
