/*
 * Runs callbacks at their due times on one thread: Schedule fills a free slot of a fixed table
 * under the mutex and wakes the thread, and Run sleeps until the earliest slot is due. TakeDue
 * frees that slot before its callback runs without the lock held. Stop empties every slot, raises
 * the flag and joins.
 */
#include "audio/COneShotTimer.h"

// The thread starts here but still finds the state ready, because m_thread is declared after the
// mutex, the slots and the flag.
COneShotTimer::COneShotTimer() : m_thread([this] { Run(); }) {}

COneShotTimer::~COneShotTimer() { Stop(); }

bool COneShotTimer::Schedule(int32_t delayMs, Callback callback, void* context) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_stopping) {
      return false;
    }
    Slot* free = nullptr;
    for (auto& slot : m_slots) {
      if (!slot.m_used) {
        free = &slot;
        break;
      }
    }
    if (free == nullptr) {
      return false;
    }
    free->m_used = true;
    free->m_due = Clock::now() + std::chrono::milliseconds(delayMs);
    free->m_callback = callback;
    free->m_context = context;
  }
  // The notify comes after the lock is dropped, so Run wakes and works out its wait again in case
  // this slot is due sooner.
  m_wake.notify_one();
  return true;
}

void COneShotTimer::Cancel(Callback callback, void* context) {
  std::lock_guard<std::mutex> lock(m_lock);
  for (auto& slot : m_slots) {
    if (slot.m_used && slot.m_callback == callback && slot.m_context == context) {
      slot.m_used = false;
    }
  }
}

void COneShotTimer::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stopping = true;
    for (auto& slot : m_slots) {
      slot.m_used = false;
    }
  }
  m_wake.notify_one();
  // The join is skipped when Stop runs on the timer thread itself, as it would from a callback,
  // because a thread cannot join itself.
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
    m_thread.join();
  }
}

// Takes the earliest due slot; otherwise tells when the next one is due.
bool COneShotTimer::TakeDue(Slot& due, Clock::time_point& next) {
  const auto now = Clock::now();
  next = Clock::time_point::max();
  Slot* earliest = nullptr;
  for (auto& slot : m_slots) {
    if (slot.m_used && (earliest == nullptr || slot.m_due < earliest->m_due)) {
      earliest = &slot;
    }
  }
  if (earliest == nullptr) {
    return false;
  }
  if (earliest->m_due > now) {
    next = earliest->m_due;
    return false;
  }
  due = *earliest;
  // The slot is freed before its callback runs, so the callback may schedule itself again, and a
  // Cancel can no longer reach this run.
  earliest->m_used = false;
  return true;
}

void COneShotTimer::Run() {
  std::unique_lock<std::mutex> lock(m_lock);
  while (!m_stopping) {
    Slot due;
    Clock::time_point next;
    if (TakeDue(due, next)) {
      // The lock is released while the callback runs, so the callback and other threads can call
      // Schedule or Cancel without deadlock.
      lock.unlock();
      due.m_callback(due.m_context);
      lock.lock();
    } else if (next == Clock::time_point::max()) {
      m_wake.wait(lock);
    } else {
      m_wake.wait_until(lock, next);
    }
  }
}
