// The player over the simulated output: replay through the analysis, the
// restart of a stalled output, the one-shot end, bounded stops, and the
// samples as played.
#include <gtest/gtest.h>

#include <chrono>

#include "audio/MeasurementSignal.h"
#include "audio/SignalPlayer.h"
#include "audio/sim/CSimLoopback.h"
#include "tests/audio/AudioTestSupport.h"

namespace {

class PlaybackTest : public ::testing::Test {
 protected:
  std::unique_ptr<CSimLoopback> m_sim = std::make_unique<CSimLoopback>(true);
  std::unique_ptr<MeasurementCore> m_core = std::make_unique<MeasurementCore>();
  std::unique_ptr<MeasurementSignal> m_signal = std::make_unique<MeasurementSignal>();
  CGraphProbe m_probe{m_core.get()};
  SignalPlayer m_player{m_sim.get(), *m_core, *m_signal};

  void OpenOutputDevice() { ASSERT_EQ(m_player.OpenOutput(kDefaultOutput), kWaveOk); }
  bool Ended() const { return !m_player.PlaybackThreadExists() && !m_player.OutputOpen(); }
};

struct CReplayEnd {
  std::atomic<int32_t> m_calls{0};
  static void Handle(void* context) { static_cast<CReplayEnd*>(context)->m_calls.fetch_add(1); }
};

// A replayed measurement signal is analysed like a live one; the end of the
// recording is reported once and the output then ends by itself.
TEST_F(PlaybackTest, ReplayFeedsTheAnalysisAndEndsOnce) {
  const int32_t length = m_signal->Build(20.0, 20000.0);
  auto samples = MakeBulkArray<int16_t>(length);
  std::copy(m_signal->Samples(), m_signal->Samples() + length, samples.get());
  m_player.LoadRecording(std::move(samples), length);
  CReplayEnd end;
  m_player.SetReplayEndHandler(&end, CReplayEnd::Handle);

  OpenOutputDevice();
  m_core->Reset();
  m_core->SetMode(EMeasureMode::Replaying);
  ASSERT_TRUE(m_player.StartPlayback());
  ASSERT_TRUE(WaitFor([&] { return end.m_calls.load() > 0 && Ended(); }, 20000));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(end.m_calls.load(), 1);
  EXPECT_FALSE(m_core->Replaying());
  EXPECT_EQ(m_player.LoadedCount(), 0);
  EXPECT_EQ(m_probe.m_graph.PointCount(), 1001);
  EXPECT_EQ(m_probe.m_fullCount.load(), 1);
  // Replayed samples s arrive as s·65535 on both channels and are recorded
  // as s - 1 when positive, s + 1 when negative.
  for (int32_t i = 0; i < 200; ++i) {
    const int32_t s = m_signal->Chord()[i];
    const int32_t expected = s > 0 ? s - 1 : (s < 0 ? s + 1 : 0);
    ASSERT_EQ(m_core->Recording()[24000 + i], expected) << i;
  }
}

// Started before the measurement is, the player plays silence from the
// signal's start; the thread restarts after 200 ms without a completed buffer
// and then plays the signal.
TEST_F(PlaybackTest, StalledStartRestartsAndPlays) {
  m_signal->Build(20.0, 20000.0);
  OpenOutputDevice();
  ASSERT_TRUE(m_player.StartPlayback());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(m_player.SignalPosition(), 0);
  m_core->SetMode(EMeasureMode::Measuring);
  EXPECT_TRUE(WaitFor([&] { return m_player.SignalPosition() > 100000; }, 5000));
  const auto start = std::chrono::steady_clock::now();
  m_player.StopPlayback();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_TRUE(Ended());
}

TEST_F(PlaybackTest, EndsScheduledTogetherCloseOnce) {
  m_signal->Build(20.0, 20000.0);
  OpenOutputDevice();
  m_core->SetMode(EMeasureMode::Measuring);
  ASSERT_TRUE(m_player.StartPlayback());
  m_player.SchedulePlaybackEnd(20);
  m_player.SchedulePlaybackEnd(20);
  ASSERT_TRUE(WaitFor([&] { return Ended() && !m_player.Ending(); }, 3000));
  EXPECT_FALSE(m_core->Measuring());
  EXPECT_FALSE(m_player.OutputConfirmed());
  // The device was closed cleanly: it opens again.
  EXPECT_EQ(m_player.OpenOutput(0), kWaveOk);
  EXPECT_TRUE(m_player.CloseOutput());
}

// A stopped playback leaves its end pending (100 ms); a new playback started
// meanwhile must outlive it, or a replay loaded right after a measurement
// would be cut off and never report its end.
TEST_F(PlaybackTest, PendingEndOfAnEarlierPlaybackSparesTheNextOne) {
  m_signal->Build(20.0, 20000.0);
  OpenOutputDevice();
  m_core->SetMode(EMeasureMode::Measuring);
  ASSERT_TRUE(m_player.StartPlayback());
  // As long as the end the leaving thread schedules itself, so that a loaded
  // machine still starts the next playback while both ends are pending.
  constexpr auto kPending = std::chrono::milliseconds(100);
  const auto scheduled = std::chrono::steady_clock::now();
  m_player.SchedulePlaybackEnd(static_cast<int32_t>(kPending.count()));
  m_player.StopPlayback();
  ASSERT_TRUE(Ended());

  OpenOutputDevice();
  const bool started = m_player.StartPlayback();
  if (std::chrono::steady_clock::now() - scheduled >= kPending) {
    // A stalled machine let the end fall due before the restart: the end then
    // rightly belonged to no later playback, and there is nothing to check.
    m_player.StopPlayback();
    GTEST_SKIP() << "the restart came after the pending end was due";
  }
  ASSERT_TRUE(started);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_TRUE(m_player.PlaybackThreadExists());
  EXPECT_TRUE(m_core->Measuring());
  EXPECT_TRUE(m_player.OutputOpen());
  m_player.StopPlayback();
  EXPECT_TRUE(Ended());
}

TEST_F(PlaybackTest, StartNeedsAnOpenOutput) {
  EXPECT_FALSE(m_player.StartPlayback());
  EXPECT_EQ(m_player.OpenOutput(7), kWaveBadDeviceId);
  EXPECT_FALSE(m_player.OutputOpen());
  EXPECT_FALSE(m_player.FillSweepBuffer(0));
  EXPECT_FALSE(m_player.FillReplayBuffer(0));
}

// Output samples are (s · 65535) >> 16: rounding toward minus infinity.
TEST(PlaybackRounding, SamplesAreScaledAndShifted) {
  const int32_t input[4] = {32767, -32767, 1, -1};
  const int32_t played[4] = {32766, -32767, 0, -1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(SignalPlayer::PlayedSample(input[i]), played[i]) << input[i];
  }
}

// The sweep's buffers carry the signal as played on both channels, in order
// through the chord, and the signal repeats; not measuring, they are silence and the position stays
// at the signal's start.
TEST_F(PlaybackTest, SweepBuffersCarryTheSignalAsPlayed) {
  const int32_t frames = SignalPlayer::kFramesPerBuffer;
  m_signal->Build(20.0, 20000.0);
  OpenOutputDevice();
  ASSERT_TRUE(m_player.PrepareBuffers());
  m_core->SetMode(EMeasureMode::Measuring);
  const int32_t buffers = (MeasurementSignal::kSilenceLength + 2000) / frames;
  for (int32_t k = 0; k < buffers; ++k) {
    const int32_t buffer = k % SignalPlayer::kPlayBuffers;
    ASSERT_TRUE(m_player.FillSweepBuffer(buffer)) << k;
    const uint8_t* bytes = m_player.BufferBytes(buffer);
    for (int32_t n = 0; n < frames; ++n, bytes += SignalPlayer::kFrameBytes) {
      const auto left = static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
      const auto right = static_cast<int16_t>(bytes[2] | (bytes[3] << 8));
      ASSERT_EQ(left, SignalPlayer::PlayedSample(m_signal->Samples()[k * frames + n])) << k * frames + n;
      ASSERT_EQ(right, left);
    }
  }
  EXPECT_EQ(m_player.SignalPosition(), buffers * frames);
  // At its end the signal starts again.
  const int32_t length = m_signal->Length();
  const int32_t total = (length / frames + 2) * frames;
  for (int32_t k = buffers; k < total / frames; ++k) {
    ASSERT_TRUE(m_player.FillSweepBuffer(k % SignalPlayer::kPlayBuffers)) << k;
  }
  EXPECT_EQ(m_player.SignalPosition(), total % length);

  m_core->SetMode(EMeasureMode::Idle);
  ASSERT_TRUE(m_player.FillSweepBuffer(1));
  EXPECT_EQ(m_player.SignalPosition(), 0);
  for (int32_t i = 0; i < SignalPlayer::kPlayBufferBytes; ++i) {
    ASSERT_EQ(m_player.BufferBytes(1)[i], 0);
  }
  EXPECT_TRUE(m_player.CloseOutput());
}

}  // namespace
