#pragma once
// One-shot timers on one timer thread of their own: each scheduled callback
// runs once, after its delay, on that thread. Scheduling never blocks for long,
// so a producer thread may schedule.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class COneShotTimer {
 public:
  using Callback = void (*)(void* context);
  static constexpr int32_t kSlots = 16;

  COneShotTimer();
  ~COneShotTimer();
  COneShotTimer(const COneShotTimer&) = delete;
  COneShotTimer& operator=(const COneShotTimer&) = delete;

  // False when every slot is taken or the timer has been stopped.
  bool Schedule(int32_t delayMs, Callback callback, void* context);
  // Drops the pending runs of `callback` with `context` (not one already running).
  void Cancel(Callback callback, void* context);
  // Drops what is pending, waits for a running callback and ends the thread.
  void Stop();

 private:
  using Clock = std::chrono::steady_clock;
  struct Slot {
    bool m_used = false;
    Clock::time_point m_due;
    Callback m_callback = nullptr;
    void* m_context = nullptr;
  };
  void Run();
  bool TakeDue(Slot& due, Clock::time_point& next);

  std::mutex m_lock;
  std::condition_variable m_wake;
  Slot m_slots[kSlots];
  bool m_stopping = false;
  std::thread m_thread;
};
