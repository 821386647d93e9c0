/*
 * Wraps the POSIX scheduling calls for the calling thread, and a steady clock for the engine's
 * millisecond timing and sleeps.
 */
#include "audio/CRealtime.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <thread>

namespace {
// Low in the real-time range: above every ordinary thread, below the system's.
constexpr int kRealtimePriority = 10;
}  // namespace

bool CRealtime::Request() {
  sched_param param{};
  param.sched_priority = kRealtimePriority;
  // SCHED_FIFO usually needs privilege or a real-time resource limit, so a refusal here is
  // expected.
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

void CRealtime::Revert() {
  sched_param param{};
  param.sched_priority = 0;
  pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
}

unsigned int CRealtime::NowMs() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  // The truncation to unsigned int wraps after 2^32 ms, about 49.7 days.
  return static_cast<unsigned int>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void CRealtime::SleepMs(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
