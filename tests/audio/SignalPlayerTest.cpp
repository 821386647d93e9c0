// The player over the simulated output: replay through the analysis, a
// playback started before the measurement, the one-shot end, bounded stops,
// the output lost, and the samples as played.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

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

  void OpenOutputDevice() { ASSERT_EQ(m_player.OpenOutput(kDefaultOutput), DeviceError::None); }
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

// Started before the measurement is, the player plays nothing and stays at
// the signal's start; then it plays the signal, and stops within its bounds.
TEST_F(PlaybackTest, StartedBeforeTheMeasurementWaitsThenPlays) {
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
  // The device was closed cleanly: it opens again.
  EXPECT_EQ(m_player.OpenOutput(0), DeviceError::None);
  m_player.CloseOutput();
  EXPECT_FALSE(m_player.OutputOpen());
}

// An output unplugged during the sweep ends the playback thread, which says
// once why; the output then closes as usual and nothing else is reported.
TEST_F(PlaybackTest, UnpluggedOutputEndsThePlaybackAndIsReportedOnce) {
  DeviceLossProbe loss;
  m_player.SetOutputLostHandler(&loss, DeviceLossProbe::Handle);
  m_signal->Build(20.0, 20000.0);
  m_sim->SetFast(false);
  OpenOutputDevice();
  m_core->SetMode(EMeasureMode::Measuring);
  ASSERT_TRUE(m_player.StartPlayback());
  ASSERT_TRUE(WaitFor([&] { return m_player.SignalPosition() > 0; }, 2000));
  m_sim->UnplugOutput(true);
  ASSERT_TRUE(WaitFor([&] { return !m_player.PlaybackThreadExists() || loss.m_calls.load() > 0; }, 2000));
  ASSERT_TRUE(WaitFor([&] { return loss.m_calls.load() > 0; }, 2000));
  EXPECT_EQ(loss.m_error.load(), DeviceError::DeviceGone);
  EXPECT_EQ(m_player.LostError(), DeviceError::DeviceGone);
  m_player.SchedulePlaybackEnd(20);
  ASSERT_TRUE(WaitFor([&] { return Ended() && !m_player.Ending(); }, 3000));
  EXPECT_EQ(loss.m_calls.load(), 1);
  // Gone from the lists too: it does not open again until it is back.
  EXPECT_EQ(m_player.OpenOutput(0), DeviceError::NoSuchDevice);
  m_sim->UnplugOutput(false);
  EXPECT_EQ(m_player.OpenOutput(0), DeviceError::None);
  ASSERT_TRUE(m_player.StartPlayback());
  EXPECT_EQ(m_player.LostError(), DeviceError::None);
  m_player.StopPlayback();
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
  EXPECT_EQ(m_player.OpenOutput(7), DeviceError::NoSuchDevice);
  EXPECT_FALSE(m_player.OutputOpen());
  int16_t frames[SignalPlayer::kChunkFrames * SignalPlayer::kChannels];
  EXPECT_FALSE(m_player.FillReplay(frames, 1)) << "nothing is loaded";
}

// Output samples are (s · 65535) >> 16: rounding toward minus infinity.
TEST(PlaybackRounding, SamplesAreScaledAndShifted) {
  const int32_t input[4] = {32767, -32767, 1, -1};
  const int32_t played[4] = {32766, -32767, 0, -1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(SignalPlayer::PlayedSample(input[i]), played[i]) << input[i];
  }
}

// The sweep's chunks carry the signal as played on both channels, in order
// through the chord, and the signal repeats; not measuring, they are silence
// and the position stays at the signal's start.
TEST_F(PlaybackTest, SweepChunksCarryTheSignalAsPlayed) {
  constexpr int32_t kFrames = SignalPlayer::kChunkFrames;
  std::vector<int16_t> frames(static_cast<size_t>(SignalPlayer::kMaxChunks) * kFrames * SignalPlayer::kChannels);
  m_signal->Build(20.0, 20000.0);
  m_core->SetMode(EMeasureMode::Measuring);
  const int32_t chunks = (MeasurementSignal::kSilenceLength + 2000) / kFrames;
  for (int32_t k = 0; k < chunks;) {
    // As many chunks at once as the server would ask for, in varying sizes.
    const int32_t n = std::min(1 + k % SignalPlayer::kMaxChunks, chunks - k);
    m_player.FillSweep(frames.data(), n);
    for (int32_t i = 0; i < n * kFrames; ++i) {
      const int32_t at = k * kFrames + i;
      ASSERT_EQ(frames[2 * i], SignalPlayer::PlayedSample(m_signal->Samples()[at])) << at;
      ASSERT_EQ(frames[2 * i + 1], frames[2 * i]) << at;
    }
    k += n;
  }
  EXPECT_EQ(m_player.SignalPosition(), chunks * kFrames);
  // At its end the signal starts again.
  const int32_t length = m_signal->Length();
  const int32_t total = (length / kFrames + 2) * kFrames;
  for (int32_t k = chunks; k < total / kFrames; ++k) {
    m_player.FillSweep(frames.data(), 1);
  }
  EXPECT_EQ(m_player.SignalPosition(), total % length);

  m_core->SetMode(EMeasureMode::Idle);
  m_player.FillSweep(frames.data(), 1);
  EXPECT_EQ(m_player.SignalPosition(), 0);
  for (int32_t i = 0; i < kFrames * SignalPlayer::kChannels; ++i) {
    ASSERT_EQ(frames[i], 0);
  }
}

}  // namespace
