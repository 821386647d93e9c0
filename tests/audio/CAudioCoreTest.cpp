// The measurement core: intake, recording, peak hold, block levels, the chord
// detector and the hand-over of points to the graph.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/audio/AudioTestSupport.h"

namespace {

class CoreTest : public ::testing::Test {
 protected:
  std::unique_ptr<CAudio> m_audio = std::make_unique<CAudio>(nullptr);
  CGraphProbe m_probe{m_audio.get()};

  void Feed(int32_t left, int32_t right, int32_t frames) {
    for (int32_t n = 0; n < frames; ++n) {
      m_audio->IntakeFrame(left, right);
    }
  }
};

TEST_F(CoreTest, RecordsTheLouderChannelTruncatedTowardZero) {
  struct Case {
    int32_t left, right;
    int16_t recorded;
  } const cases[] = {
      {-2147483647, 0, -32767},          // truncation toward zero
      {65535, 0, 0},                     //
      {100 * 65536, -100 * 65536, 100},  // equal magnitudes: the left one
      {65536, -3 * 65536, -3},           // right only when strictly larger
      {5 * 65535, 5 * 65535, 4},         // a replayed 5 comes back as 4
      {-5 * 65535, -5 * 65535, -4},      // and -5 as -4
  };
  for (const Case& c : cases) {
    const int32_t at = m_audio->m_recordWrite.load();
    m_audio->IntakeFrame(c.left, c.right);
    EXPECT_EQ(m_audio->m_recording[at], c.recorded) << c.left << ", " << c.right;
  }
  EXPECT_EQ(m_audio->m_recordedCount.load(), static_cast<int32_t>(std::size(cases)));
}

TEST_F(CoreTest, PeakHoldScalesByAQuarterAndNeverOverflows) {
  m_audio->IntakeFrame(1000, -2147483647);
  EXPECT_EQ(m_audio->m_peakLeft.load(), 1250);
  EXPECT_EQ(m_audio->m_peakRight.load(), 2147483647);
  m_audio->IntakeFrame(2147483647, 10);
  EXPECT_EQ(m_audio->m_peakLeft.load(), 2147483647);
  EXPECT_EQ(m_audio->m_peakRight.load(), 2147483647);  // held, not lowered
}

TEST(BlockLevel, FloorAndFullScale) {
  EXPECT_NEAR(CAudio::BlockLevelDb(0), 20.0 * std::log10(2.5e-16), 1e-12);
  EXPECT_NEAR(CAudio::BlockLevelDb(0), -312.04, 0.005);
  const double full = CAudio::BlockLevelDb(2147483647);
  EXPECT_LT(full, 0.0);
  EXPECT_GT(full, -5e-9);
}

TEST_F(CoreTest, BlocksAreCountedButNotAnalysedWhileIdle) {
  Feed(1 << 30, 1 << 30, 3 * CAudio::kBlockLength + 5);
  EXPECT_EQ(m_audio->m_blockFill.load(), 5);
  EXPECT_EQ(m_audio->m_learnCount.load(), 0);
  EXPECT_EQ(m_audio->m_ringWrite.load(), 3 * CAudio::kBlockLength + 5);
}

// The first block after a reset holds the ring entry from before the reset
// and 959 new samples; the sample taken with the 960th frame opens the next.
TEST_F(CoreTest, FirstBlockAfterResetEndsBeforeThe960thSample) {
  m_audio->ResetMeasurement();
  m_audio->m_measuring.store(1);
  m_audio->m_triggered.store(1);
  m_audio->m_blocksSinceTrigger.store(CAudio::kSkippedBlocks);
  Feed(1000, 0, CAudio::kBlockLength - 1);
  Feed(1 << 30, 0, 1);
  ASSERT_EQ(m_probe.m_graph.PointCount(), 1);
  EXPECT_DOUBLE_EQ(m_probe.m_graph.RawPoint(0), CAudio::BlockLevelDb(1000));
  Feed(1000, 0, CAudio::kBlockLength);
  ASSERT_EQ(m_probe.m_graph.PointCount(), 2);
  EXPECT_DOUBLE_EQ(m_probe.m_graph.RawPoint(1), CAudio::BlockLevelDb(1 << 30));
}

// Each filter passes its own chord tone at unity gain (within the ripple) and
// removes the other two by more than 75 dB.
TEST_F(CoreTest, BandPassFiltersSeparateTheChordTones) {
  const double tones[3] = {1567.98, 2637.02, 4186.01};
  for (int filter = 0; filter < 3; ++filter) {
    for (int tone = 0; tone < 3; ++tone) {
      m_audio->ResetMeasurement();
      double peak = 0.0;
      for (int n = 0; n < 48000; ++n) {
        const double x = std::sin(2.0 * std::numbers::pi * tones[tone] * n / 48000.0);
        const double y = m_audio->BandPass(filter, x);
        if (n >= 43200) {
          peak = std::fmax(peak, std::fabs(y));
        }
      }
      const double gainDb = 20.0 * std::log10(peak);
      if (filter == tone) {
        EXPECT_NEAR(gainDb, 0.0, 0.6) << "filter " << filter;
      } else {
        EXPECT_LT(gainDb, -75.0) << "filter " << filter << " tone " << tone;
      }
    }
  }
}

TEST_F(CoreTest, NoDetectionWhileLearningHoweverLoudTheChord) {
  ASSERT_GT(m_audio->BuildTestSignal(20.0, 20000.0), 0);
  m_audio->ResetMeasurement();
  m_audio->m_measuring.store(1);
  // The chord at once, without leading silence: it is learned as noise.
  for (int32_t n = 0; n < 17 * CAudio::kBlockLength; ++n) {
    const int32_t s = m_audio->m_chord[n % CAudio::kChordLength] * 65535;
    m_audio->IntakeFrame(s, s);
  }
  EXPECT_EQ(m_audio->m_triggered.load(), 0);
  EXPECT_EQ(m_audio->m_learnCount.load(), 17 * CAudio::kBlockLength);
  EXPECT_NE(m_audio->m_threshold, 0.0);
}

// The whole signal fed as a replay: detection after learning, the recording
// start, block 49 giving point 0 and the 1002nd point ending it once.
TEST_F(CoreTest, SignalGivesDetectionThen1001PointsAndOneEnd) {
  const int32_t length = m_audio->BuildTestSignal(20.0, 20000.0);
  m_audio->ResetMeasurement();
  m_audio->m_replaying.store(1);
  int32_t writeAtDetection = -1;
  bool blocksMatchPoints = true;
  for (int32_t n = 0; n < length; ++n) {
    const int32_t s = m_audio->m_testSignal[n] * 65535;
    const bool before = m_audio->m_triggered.load() != 0;
    m_audio->IntakeFrame(s, s);
    if (!before && m_audio->m_triggered.load() != 0) {
      writeAtDetection = m_audio->m_recordWrite.load();
      EXPECT_EQ(m_audio->m_recordedCount.load(), CAudio::kPreTrigger);
      EXPECT_GE(m_audio->m_learnCount.load(), CAudio::kLearnLength);
    }
    if (m_audio->m_blockFill.load() == 0 && writeAtDetection >= 0) {
      const int32_t blocks = m_audio->m_blocksSinceTrigger.load();
      const int32_t expected = std::min(std::max(blocks - 48, 0), 1001);
      blocksMatchPoints = blocksMatchPoints && m_probe.m_graph.PointCount() == expected;
    }
  }
  ASSERT_GE(writeAtDetection, 0);
  EXPECT_EQ(m_audio->m_recordStart.load(), std::max(writeAtDetection - CAudio::kPreTrigger, 0));
  // The chord starts at 24000; it is found within its first two blocks.
  EXPECT_GT(writeAtDetection, 24000);
  EXPECT_LT(writeAtDetection, 24000 + 2 * CAudio::kBlockLength);
  EXPECT_TRUE(blocksMatchPoints);
  EXPECT_EQ(m_probe.m_graph.PointCount(), 1001);
  EXPECT_EQ(m_probe.m_fullCount.load(), 1);
  EXPECT_TRUE(m_probe.m_graph.MeasurementEnded());
  // Frozen at the first refused point, block 1050 of the detection: the
  // pre-trigger part and the 1049 blocks after the one that fired.
  EXPECT_EQ(m_audio->m_savedLength.load(),
            CAudio::kPreTrigger + (CAudio::kSkippedBlocks + 1001) * CAudio::kBlockLength);
  // The sweep's points run near full scale (the recording is 16-bit).
  EXPECT_NEAR(m_probe.m_graph.RawPoint(500), 0.0, 0.01);
}

TEST_F(CoreTest, EarlyDetectionStartsTheRecordingAtZero) {
  m_audio->BuildTestSignal(20.0, 20000.0);
  m_audio->ResetMeasurement();
  m_audio->m_measuring.store(1);
  Feed(0, 0, 17 * CAudio::kBlockLength);  // learning on silence
  for (int32_t n = 0; n < CAudio::kChordLength && m_audio->m_triggered.load() == 0; ++n) {
    const int32_t s = m_audio->m_chord[n] * 65535;
    m_audio->IntakeFrame(s, s);
  }
  ASSERT_EQ(m_audio->m_triggered.load(), 1);
  EXPECT_LT(m_audio->m_recordWrite.load(), CAudio::kPreTrigger);
  EXPECT_EQ(m_audio->m_recordStart.load(), 0);
  EXPECT_EQ(m_audio->m_recordedCount.load(), CAudio::kPreTrigger);
}

TEST_F(CoreTest, ResetClearsTheAnalysisButKeepsGainAndFlags) {
  m_audio->m_inputGain.store(2.0);
  m_audio->m_measuring.store(1);
  m_audio->m_captureError.store(-5);
  Feed(123456789, -987654321, 5000);
  m_audio->ResetMeasurement();
  EXPECT_EQ(m_audio->m_recordedCount.load(), 0);
  EXPECT_EQ(m_audio->m_recordWrite.load(), 0);
  EXPECT_EQ(m_audio->m_ringWrite.load(), 0);
  EXPECT_EQ(m_audio->m_blockFill.load(), 0);
  EXPECT_EQ(m_audio->m_learnCount.load(), 0);
  EXPECT_EQ(m_audio->m_peakLeft.load(), 0);
  EXPECT_EQ(m_audio->m_captureError.load(), 0);
  EXPECT_EQ(m_audio->m_threshold, 0.0);
  EXPECT_EQ(m_audio->m_recording[100], 0);
  EXPECT_EQ(m_audio->m_leftRing[100], 0);
  EXPECT_EQ(m_audio->m_inputGain.load(), 2.0);
  EXPECT_EQ(m_audio->m_measuring.load(), 1);
}

// A producer keeps feeding while the user-interface thread resets: every
// reset lands between two frames (ThreadSanitizer checks the rest).
TEST_F(CoreTest, ResetIsSerialisedWithTheIntake) {
  std::atomic<bool> stop{false};
  std::thread producer([&] {
    uint32_t seed = 1;
    while (!stop.load()) {
      const auto value = static_cast<int32_t>(seed >> 1);
      m_audio->IntakeFrame(value, -value);
      seed = seed * 1103515245u + 12345u;
    }
  });
  for (int i = 0; i < 20; ++i) {
    m_audio->ResetMeasurement();
  }
  stop.store(true);
  producer.join();
  const int32_t fill = m_audio->m_blockFill.load();
  EXPECT_GE(fill, 0);
  EXPECT_LT(fill, CAudio::kBlockLength);
  // A reset torn by a frame would leave the block count out of step.
  EXPECT_EQ(m_audio->m_recordedCount.load() % CAudio::kBlockLength, fill);
}

// A recording that does not run past the ring's end moves alone; the next
// reset still clears every entry written before, moved or not.
TEST_F(CoreTest, MovingAnUnwrappedRecordingThenResettingLeavesNothingBehind) {
  for (int32_t i = 0; i < 3000; ++i) {
    m_audio->IntakeFrame((i + 1) * 65536, 0);
  }
  m_audio->m_recordStart.store(1000);
  m_audio->m_savedLength.store(1500);
  m_audio->MoveRecordingToStart();
  for (int32_t i = 0; i < 1500; ++i) {
    ASSERT_EQ(m_audio->m_recording[i], 1001 + i) << i;
  }
  m_audio->ResetMeasurement();
  for (int32_t i = 0; i < 3000; ++i) {
    ASSERT_EQ(m_audio->m_recording[i], 0) << i;
  }
}

TEST_F(CoreTest, MovingTheRecordingKeepsItsOrderAcrossTheRingEnd) {
  const int32_t start = CAudio::kRecordingSize - 3;
  for (int32_t i = 0; i < 6; ++i) {
    m_audio->m_recording[(start + i) % CAudio::kRecordingSize] = static_cast<int16_t>(i + 1);
  }
  m_audio->m_recordStart.store(start);
  m_audio->m_savedLength.store(6);
  m_audio->MoveRecordingToStart();
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(m_audio->m_recording[i], i + 1);
  }
}

}  // namespace
