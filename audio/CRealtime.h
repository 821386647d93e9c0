#pragma once
// Real-time scheduling and timing for the engine's audio threads. A desktop system may
// refuse it; that is normal and the thread then runs at its ordinary priority.

class CRealtime {
 public:
  // Asks for real-time scheduling of the calling thread; true when granted.
  static bool Request();
  // Back to ordinary scheduling.
  static void Revert();
  // Milliseconds of a monotonic clock (wraps like a 32-bit tick count).
  static unsigned int NowMs();
  // The engine's short pauses and polling waits.
  static void SleepMs(int milliseconds);
};
