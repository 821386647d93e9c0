// The level meter's decay racing the producer's raise of the held peak: every
// raise must be seen by exactly one reading, never overwritten by a halving
// computed from the value before it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/audio/AudioTestSupport.h"

namespace {

constexpr int32_t kRaises = 1000;
constexpr int32_t kSample = 1000;
constexpr int32_t kHeld = 1250;  // kSample scaled by the peak hold's 1.25

TEST(PeakRace, EveryRaiseIsReadOnce) {
  auto audio = std::make_unique<MeasurementCore>();
  std::atomic<bool> raising{true};
  int32_t reads = 0;
  // The interface thread: reads and halves as fast as it can.
  std::thread meter([&] {
    for (;;) {
      const bool last = !raising.load();
      int32_t left = 0;
      int32_t right = 0;
      audio->TakePeaks(left, right);
      reads += left == kHeld ? 1 : 0;
      if (last && audio->PeakLeft() == 0) {
        return;
      }
    }
  });
  // The producer: raises the peak each time it has decayed to nothing. Only
  // it raises, so each of its frames stores the peak exactly once.
  for (int32_t n = 0; n < kRaises; ++n) {
    while (audio->PeakLeft() != 0) {
      std::this_thread::yield();
    }
    audio->Intake(kSample, 0);
  }
  raising.store(false);
  meter.join();
  EXPECT_EQ(reads, kRaises) << "raises lost to the decay";
}

}  // namespace
