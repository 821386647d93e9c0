#pragma once
// Work on a second core until Join; done at once on the calling thread when
// no thread can be started. A one-shot process uses it to keep both cores of
// a small machine busy without a pool.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>

class CBeside {
 public:
  template <typename Work>
  explicit CBeside(Work work) {
    try {
      m_thread = std::thread(work);
    } catch (const std::system_error&) {
      work();
    }
  }
  CBeside(const CBeside&) = delete;
  CBeside& operator=(const CBeside&) = delete;
  ~CBeside() { Join(); }
  void Join() {
    if (m_thread.joinable()) m_thread.join();
  }

  // work(from, to) over [0, count) in chunks, taken in turn by this thread
  // and one beside it, so that a core busy elsewhere takes fewer. Each index
  // is worked once, so the result does not depend on who took which chunk.
  template <typename Work>
  static void Share(std::size_t count, std::size_t chunk, Work work) {
    if (count <= chunk) {  // one chunk: not worth a thread
      if (count > 0) work(0, count);
      return;
    }
    std::atomic<std::size_t> next{0};
    const auto take = [&] {
      for (std::size_t from = next.fetch_add(chunk); from < count; from = next.fetch_add(chunk)) {
        work(from, std::min(count, from + chunk));
      }
    };
    CBeside beside(take);
    take();
  }

 private:
  std::thread m_thread;
};
