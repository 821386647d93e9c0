/*
 * Finds or creates the range's entry under the lock and moves it to the most recently used end of
 * a list of at most kKept, then builds its reference once, outside the lock.
 */
#include "analysis/SweepReferenceCache.h"

#include <algorithm>

std::shared_ptr<const CSweepReference> SweepReferenceCache::For(double fMin, double fMax) {
  std::shared_ptr<Entry> entry;
  {
    const std::lock_guard<std::mutex> hold(m_lock);
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [fMin, fMax](const auto& e) { return e->m_fMin == fMin && e->m_fMax == fMax; });
    if (found != m_entries.end()) {
      entry = *found;
      m_entries.erase(found);
    } else {
      entry = std::make_shared<Entry>();
      entry->m_fMin = fMin;
      entry->m_fMax = fMax;
      // Drops the least recently used entry; a caller already holding it still finishes with it
      // through its own shared_ptr.
      if (m_entries.size() == kKept) m_entries.erase(m_entries.begin());
    }
    m_entries.push_back(entry);
  }
  // Built outside the lock: other ranges are served meanwhile.
  std::call_once(entry->m_built, [&entry] {
    auto reference = std::make_shared<CSweepReference>();
    // A failed build leaves the reference null, and call_once still counts it as done, so this
    // range answers null until its entry is dropped.
    if (reference->Build(entry->m_fMin, entry->m_fMax)) entry->m_reference = std::move(reference);
  });
  return entry->m_reference;
}

SweepReferenceCache& SweepReferenceCache::Shared() {
  static SweepReferenceCache cache;
  return cache;
}
