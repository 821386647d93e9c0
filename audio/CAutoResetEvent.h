#pragma once
// An auto-reset event with bounded waits: Set wakes one waiter (or the next
// one to wait), and waiting consumes the signal.

#include <condition_variable>
#include <cstdint>
#include <mutex>

class CAutoResetEvent {
 public:
  void Set() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_signalled = true;
    }
    m_condition.notify_one();
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_signalled = false;
  }
  // True when signalled within `milliseconds`.
  bool Wait(int32_t milliseconds) {
    std::unique_lock<std::mutex> lock(m_lock);
    const bool signalled =
        m_condition.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_signalled; });
    m_signalled = false;
    return signalled;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_condition;
  bool m_signalled = false;
};
