#pragma once
// Keeps the reset of the analysis from interleaving with the intake of a
// frame. Taken once per frame by the producer, so it is a single atomic
// exchange when free; a waiter yields instead of sleeping, since the other
// side holds it for one frame or one reset (a few milliseconds at most).

#include <atomic>
#include <thread>

class CIntakeLock {
 public:
  void lock() {
    while (m_taken.exchange(true, std::memory_order_acquire)) {
      while (m_taken.load(std::memory_order_relaxed)) {
        std::this_thread::yield();
      }
    }
  }
  void unlock() { m_taken.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> m_taken{false};
};
