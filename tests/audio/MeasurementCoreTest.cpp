// The measurement core, fed frames directly: intake, recording, peak hold,
// block levels, the chord detector and the hand-over of points to the curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "audio/MeasurementSignal.h"
#include "tests/audio/AudioTestSupport.h"

namespace {

constexpr int32_t kBlock = MeasurementCore::kBlockLength;

class CoreTest : public ::testing::Test {
 protected:
  std::unique_ptr<MeasurementCore> m_core = std::make_unique<MeasurementCore>();
  std::unique_ptr<MeasurementSignal> m_signal = std::make_unique<MeasurementSignal>();
  CGraphProbe m_probe{m_core.get()};
  // What the recording holds for every frame fed, in order.
  std::vector<int16_t> m_fed;

  void Feed(int32_t left, int32_t right, int32_t frames) {
    for (int32_t n = 0; n < frames; ++n) {
      Frame(left, right);
    }
  }
  void Frame(int32_t left, int32_t right) {
    m_core->Intake(left, right);
    m_fed.push_back(static_cast<int16_t>((std::abs(right) > std::abs(left) ? right : left) / 65536));
  }
  MeasurementCore::Progress Progress() const { return m_core->ReadProgress(); }

  // Learns on silence, then feeds the chord until the detector fires.
  void DetectChord() {
    ASSERT_GT(m_signal->Build(20.0, 20000.0), 0);
    m_core->SetMode(EMeasureMode::Measuring);
    Feed(0, 0, 17 * kBlock);
    for (int32_t n = 0; n < MeasurementSignal::kChordLength && !m_core->Triggered(); ++n) {
      const int32_t s = m_signal->Chord()[n] * 65535;
      Frame(s, s);
    }
    ASSERT_TRUE(m_core->Triggered());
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
    const int32_t at = Progress().m_recordWrite;
    m_core->Intake(c.left, c.right);
    EXPECT_EQ(m_core->Recording()[at], c.recorded) << c.left << ", " << c.right;
  }
  EXPECT_EQ(Progress().m_recorded, static_cast<int32_t>(std::size(cases)));
  // A recorded sample fed back as a replay is the same frame.
  const int32_t at = Progress().m_recordWrite;
  m_core->IntakeRecorded(5);
  EXPECT_EQ(m_core->Recording()[at], 4);
}

TEST_F(CoreTest, PeakHoldScalesByAQuarterAndNeverOverflows) {
  m_core->Intake(1000, -2147483647);
  EXPECT_EQ(m_core->PeakLeft(), 1250);
  EXPECT_EQ(m_core->PeakRight(), 2147483647);
  m_core->Intake(2147483647, 10);
  EXPECT_EQ(m_core->PeakLeft(), 2147483647);
  EXPECT_EQ(m_core->PeakRight(), 2147483647);  // held, not lowered
}

TEST(BlockLevel, FloorAndFullScale) {
  EXPECT_NEAR(MeasurementCore::BlockLevelDb(0), 20.0 * std::log10(2.5e-16), 1e-12);
  EXPECT_NEAR(MeasurementCore::BlockLevelDb(0), -312.04, 0.005);
  const double full = MeasurementCore::BlockLevelDb(2147483647);
  EXPECT_LT(full, 0.0);
  EXPECT_GT(full, -5e-9);
}

TEST_F(CoreTest, BlocksAreCountedButNotAnalysedWhileIdle) {
  Feed(1 << 30, 1 << 30, 3 * kBlock + 5);
  EXPECT_EQ(Progress().m_blockFill, 5);
  EXPECT_EQ(Progress().m_learned, 0);
  EXPECT_EQ(Progress().m_ringWrite, 3 * kBlock + 5);
}

// A block ends with the frame before the one that completes its count: the
// ring entry written before the block began and 959 new frames; the frame
// that completes the count opens the next block.
TEST_F(CoreTest, BlockEndsBeforeTheFrameThatCompletesIt) {
  DetectChord();
  while (!(Progress().m_blocksSinceDetection == MeasurementCore::kSkippedBlocks && Progress().m_blockFill == 0)) {
    Frame(0, 0);
  }
  ASSERT_EQ(m_probe.m_graph.PointCount(), 0);
  Feed(1000, 0, kBlock - 1);
  Feed(1 << 30, 0, 1);
  ASSERT_EQ(m_probe.m_graph.PointCount(), 1);
  EXPECT_DOUBLE_EQ(m_probe.m_graph.RawPoint(0), MeasurementCore::BlockLevelDb(1000));
  Feed(1000, 0, kBlock);
  ASSERT_EQ(m_probe.m_graph.PointCount(), 2);
  EXPECT_DOUBLE_EQ(m_probe.m_graph.RawPoint(1), MeasurementCore::BlockLevelDb(1 << 30));
}

// Each filter passes its own chord tone at unity gain (within the ripple) and
// removes the other two by more than 75 dB.
TEST(ChordFilters, SeparateTheChordTones) {
  const double tones[3] = {1567.98, 2637.02, 4186.01};
  ChordDetector detector;
  for (int filter = 0; filter < 3; ++filter) {
    for (int tone = 0; tone < 3; ++tone) {
      detector.Reset();
      double peak = 0.0;
      for (int n = 0; n < 48000; ++n) {
        const double x = std::sin(2.0 * std::numbers::pi * tones[tone] * n / 48000.0);
        const double y = detector.BandPass(filter, x);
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
  ASSERT_GT(m_signal->Build(20.0, 20000.0), 0);
  m_core->Reset();
  m_core->SetMode(EMeasureMode::Measuring);
  // The chord at once, without leading silence: it is learned as noise.
  for (int32_t n = 0; n < 17 * kBlock; ++n) {
    const int32_t s = m_signal->Chord()[n % MeasurementSignal::kChordLength] * 65535;
    m_core->Intake(s, s);
  }
  EXPECT_FALSE(m_core->Triggered());
  EXPECT_EQ(Progress().m_learned, 17 * kBlock);
  EXPECT_NE(Progress().m_threshold, 0.0);
}

// The whole signal fed as a replay: detection after learning, the recording
// start, block 49 giving point 0 and the 1002nd point ending it once.
TEST_F(CoreTest, SignalGivesDetectionThen1001PointsAndOneEnd) {
  const int32_t length = m_signal->Build(20.0, 20000.0);
  m_core->Reset();
  m_core->SetMode(EMeasureMode::Replaying);
  int32_t writeAtDetection = -1;
  bool blocksMatchPoints = true;
  for (int32_t n = 0; n < length; ++n) {
    const bool before = m_core->Triggered();
    m_core->IntakeRecorded(m_signal->Samples()[n]);
    const MeasurementCore::Progress progress = Progress();
    if (!before && m_core->Triggered()) {
      writeAtDetection = progress.m_recordWrite;
      EXPECT_EQ(progress.m_recorded, MeasurementCore::kPreTrigger);
      EXPECT_GE(progress.m_learned, ChordDetector::kLearnLength);
    }
    if (progress.m_blockFill == 0 && writeAtDetection >= 0) {
      const int32_t expected = std::min(std::max(progress.m_blocksSinceDetection - 48, 0), 1001);
      blocksMatchPoints = blocksMatchPoints && m_probe.m_graph.PointCount() == expected;
    }
  }
  ASSERT_GE(writeAtDetection, 0);
  EXPECT_EQ(m_core->RecordStart(), std::max(writeAtDetection - MeasurementCore::kPreTrigger, 0));
  // The chord starts at 24000; it is found within its first two blocks.
  EXPECT_GT(writeAtDetection, 24000);
  EXPECT_LT(writeAtDetection, 24000 + 2 * kBlock);
  EXPECT_TRUE(blocksMatchPoints);
  EXPECT_EQ(m_probe.m_graph.PointCount(), 1001);
  EXPECT_EQ(m_probe.m_fullCount.load(), 1);
  EXPECT_EQ(m_probe.m_graph.MeasurementEnded(), true);
  // Frozen at the first refused point, block 1050 of the detection: the
  // pre-trigger part and the 1049 blocks after the one that fired.
  EXPECT_EQ(m_core->SavedLength(), MeasurementCore::kPreTrigger + (MeasurementCore::kSkippedBlocks + 1001) * kBlock);
  // The sweep's points run near full scale (the recording is 16-bit).
  EXPECT_NEAR(m_probe.m_graph.RawPoint(500), 0.0, 0.01);
}

// Runs of recorded samples leave the core as the same samples fed one by one
// do: points, recording, counters and held peaks, whatever the runs' lengths
// and the block phase they start at (a full-scale negative sample included).
TEST_F(CoreTest, RecordedRunsMatchSampleBySampleIntake) {
  const int32_t length = m_signal->Build(20.0, 20000.0);
  std::vector<int16_t> samples(m_signal->Samples(), m_signal->Samples() + length);
  samples[30000] = -32768;
  struct Case {
    int32_t phase, run;
  } const cases[] = {{0, 1},
                     {MeasurementCore::kReplayBlockPhase, 7},
                     {MeasurementCore::kReplayBlockPhase, kBlock},
                     {959, 5000},
                     {13, length}};
  auto feed = [&](MeasurementCore& core, int32_t phase, int32_t run) {
    core.Reset();
    core.RestartBlocks(phase);
    core.SetMode(EMeasureMode::Replaying);
    for (int32_t i = 0; i < length && core.SavedLength() == 0;) {
      if (run == 1) {
        core.IntakeRecorded(samples[i++]);
      } else {
        i += core.IntakeRecordedRun(samples.data() + i, std::min(run, length - i));
      }
    }
  };
  for (const Case& c : cases) {
    auto single = std::make_unique<MeasurementCore>();
    CGraphProbe expected(single.get());
    feed(*single, c.phase, 1);
    CGraphProbe actual(m_core.get());
    feed(*m_core, c.phase, c.run);
    SCOPED_TRACE(testing::Message() << "phase " << c.phase << ", runs of " << c.run);
    ASSERT_EQ(actual.m_graph.PointCount(), expected.m_graph.PointCount());
    for (int32_t k = 0; k < expected.m_graph.PointCount(); ++k)
      ASSERT_EQ(actual.m_graph.RawPoint(k), expected.m_graph.RawPoint(k)) << "point " << k;
    const MeasurementCore::Progress want = single->ReadProgress();
    const MeasurementCore::Progress got = m_core->ReadProgress();
    EXPECT_EQ(got.m_recorded, want.m_recorded);
    EXPECT_EQ(got.m_recordWrite, want.m_recordWrite);
    EXPECT_EQ(got.m_ringWrite, want.m_ringWrite);
    EXPECT_EQ(got.m_blockFill, want.m_blockFill);
    EXPECT_EQ(got.m_blocksSinceDetection, want.m_blocksSinceDetection);
    EXPECT_EQ(m_core->SavedLength(), single->SavedLength());
    EXPECT_EQ(m_core->RecordStart(), single->RecordStart());
    EXPECT_EQ(m_core->PeakLeft(), single->PeakLeft());
    EXPECT_EQ(m_core->PeakRight(), single->PeakRight());
    EXPECT_TRUE(std::equal(m_core->Recording(), m_core->Recording() + want.m_recordWrite, single->Recording()));
    for (int32_t r = 0; r < MeasurementCore::kRingSize; ++r)
      ASSERT_EQ(m_core->RingLeft(r), single->RingLeft(r)) << "ring entry " << r;
  }
}

TEST_F(CoreTest, EarlyDetectionStartsTheRecordingAtZero) {
  DetectChord();
  EXPECT_LT(Progress().m_recordWrite, MeasurementCore::kPreTrigger);
  EXPECT_EQ(m_core->RecordStart(), 0);
  EXPECT_EQ(Progress().m_recorded, MeasurementCore::kPreTrigger);
  EXPECT_EQ(m_core->NextPoint(), 1 - MeasurementCore::kSkippedBlocks);
}

TEST_F(CoreTest, ResetClearsTheAnalysisButKeepsTheMode) {
  DetectChord();
  Feed(123456789, -987654321, 5000);
  m_core->FreezeRecording();
  m_core->Reset();
  const MeasurementCore::Progress progress = Progress();
  EXPECT_EQ(progress.m_recorded, 0);
  EXPECT_EQ(progress.m_recordWrite, 0);
  EXPECT_EQ(progress.m_ringWrite, 0);
  EXPECT_EQ(progress.m_blockFill, 0);
  EXPECT_EQ(progress.m_learned, 0);
  EXPECT_EQ(progress.m_blocksSinceDetection, 0);
  EXPECT_EQ(progress.m_threshold, 0.0);
  EXPECT_FALSE(m_core->Triggered());
  EXPECT_EQ(m_core->NextPoint(), MeasurementCore::kNoPoint);
  EXPECT_EQ(m_core->SavedLength(), 0);
  EXPECT_EQ(m_core->PeakLeft(), 0);
  EXPECT_EQ(m_core->Recording()[20000], 0);
  EXPECT_EQ(m_core->RingLeft(100), 0);
  EXPECT_TRUE(m_core->Measuring());
}

// A producer keeps feeding while the controlling thread resets: every reset
// lands between two frames (ThreadSanitizer checks the rest).
TEST_F(CoreTest, ResetIsSerialisedWithTheIntake) {
  std::atomic<bool> stop{false};
  std::thread producer([&] {
    uint32_t seed = 1;
    while (!stop.load()) {
      const auto value = static_cast<int32_t>(seed >> 1);
      m_core->Intake(value, -value);
      seed = seed * 1103515245u + 12345u;
    }
  });
  for (int i = 0; i < 20; ++i) {
    m_core->Reset();
  }
  stop.store(true);
  producer.join();
  const MeasurementCore::Progress progress = Progress();
  EXPECT_GE(progress.m_blockFill, 0);
  EXPECT_LT(progress.m_blockFill, kBlock);
  // A reset torn by a frame would leave the block count out of step.
  EXPECT_EQ(progress.m_recorded % kBlock, progress.m_blockFill);
}

// A recording that does not run past the ring's end moves alone; the next
// reset still clears every entry written before, moved or not.
TEST_F(CoreTest, MovingAnUnwrappedRecordingThenResettingLeavesNothingBehind) {
  Feed(0, 0, 30000);
  DetectChord();
  for (int32_t i = 0; i < 3000; ++i) {
    Frame((i % 20000 + 1) * 65536, 0);
  }
  m_core->FreezeRecording();
  const int32_t start = m_core->RecordStart();
  const int32_t length = m_core->SavedLength();
  ASSERT_GT(start, 0);
  ASSERT_LT(start + length, MeasurementCore::kRecordingSize);
  m_core->MoveRecordingToStart();
  EXPECT_EQ(m_core->RecordStart(), 0);
  for (int32_t i = 0; i < length; ++i) {
    ASSERT_EQ(m_core->Recording()[i], m_fed[start + i]) << i;
  }
  m_core->MoveRecordingToStart();  // a second move changes nothing
  EXPECT_EQ(m_core->Recording()[length - 1], m_fed[start + length - 1]);
  m_core->Reset();
  for (size_t i = 0; i < m_fed.size(); ++i) {
    ASSERT_EQ(m_core->Recording()[i], 0) << i;
  }
}

TEST_F(CoreTest, MovingTheRecordingKeepsItsOrderAcrossTheRingEnd) {
  const int32_t size = MeasurementCore::kRecordingSize;
  for (int32_t i = 0; i < size - 40000; ++i) {
    Frame((i % 30000 + 1) * 65536, 0);
  }
  DetectChord();
  for (int32_t i = 0; i < 30000; ++i) {
    Frame(-(i % 30000 + 1) * 65536, 0);
  }
  m_core->FreezeRecording();
  const int32_t start = m_core->RecordStart();
  const int32_t length = m_core->SavedLength();
  ASSERT_GT(start + length, size) << "the recording runs past the ring's end";
  m_core->MoveRecordingToStart();
  for (int32_t i = 0; i < length; ++i) {
    ASSERT_EQ(m_core->Recording()[i], m_fed[start + i]) << i;
  }
}

}  // namespace
