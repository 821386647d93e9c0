#pragma once
// What the reader or the writer of a stream waits for: a notice from the main
// loop's thread (data came, room came, the stream ended). The waiting thread
// clears it while it holds the main loop's lock and has found nothing, so a
// notice that comes after its look is never lost.

#include <chrono>
#include <condition_variable>
#include <mutex>

class CStreamWake {
 public:
  // The main loop's thread.
  void Notify() {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_woken = true;
    }
    m_notice.notify_one();
  }
  // The waiting thread, with the main loop's lock held: earlier notices are spent.
  void Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_woken = false;
  }
  // The waiting thread, without the main loop's lock: false when the
  // deadline came first.
  bool WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> wait(m_lock);
    return m_notice.wait_until(wait, deadline, [this] { return m_woken; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_notice;
  bool m_woken = false;  // m_lock
};
