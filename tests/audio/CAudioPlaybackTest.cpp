// The playback thread on the simulated output: replay through the analysis,
// the restart of a stalled output, the one-shot end and bounded stops.
#include <gtest/gtest.h>

#include <chrono>

#include "audio/sim/CSimLoopback.h"
#include "tests/audio/AudioTestSupport.h"

namespace {

class PlaybackTest : public ::testing::Test {
 protected:
  std::unique_ptr<CAudio> m_audio = std::make_unique<CAudio>(std::make_unique<CSimLoopback>(true));
  CGraphProbe m_probe{m_audio.get()};

  // As the main window does: open the default output, reset it, mark it open.
  void OpenOutputDevice() {
    ASSERT_EQ(m_audio->OpenOutput(48000, kDefaultOutput), kWaveOk);
    m_audio->Device()->ResetWaveOut();
    m_audio->m_outputOpen.store(1);
  }
  bool Ended() { return !m_audio->PlaybackThreadExists() && m_audio->m_waveOut.load() == nullptr; }
};

struct CReplayEnd {
  std::atomic<int32_t> m_calls{0};
  static void Handle(void* context) { static_cast<CReplayEnd*>(context)->m_calls.fetch_add(1); }
};

// A replayed measurement signal is analysed like a live one; the end of the
// recording is reported once and the output then ends by itself.
TEST_F(PlaybackTest, ReplayFeedsTheAnalysisAndEndsOnce) {
  const int32_t length = m_audio->BuildTestSignal(20.0, 20000.0);
  auto samples = MakeBulkArray<int16_t>(length);
  std::copy(m_audio->m_testSignal, m_audio->m_testSignal + length, samples.get());
  m_audio->m_signalLength = 0;
  m_audio->SetLoadedRecording(std::move(samples), length);
  CReplayEnd end;
  m_audio->SetReplayEndHandler(&end, CReplayEnd::Handle);

  OpenOutputDevice();
  m_audio->ResetMeasurement();
  m_audio->m_replaying.store(1);
  ASSERT_TRUE(m_audio->StartPlayback());
  ASSERT_TRUE(WaitFor([&] { return end.m_calls.load() > 0 && Ended(); }, 20000));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(end.m_calls.load(), 1);
  EXPECT_EQ(m_audio->m_replaying.load(), 0);
  EXPECT_EQ(m_audio->m_loadedCount.load(), 0);
  EXPECT_EQ(m_probe.m_graph.PointCount(), 1001);
  EXPECT_EQ(m_probe.m_fullCount.load(), 1);
  // Replayed samples s arrive as s·65535 on both channels and are recorded
  // as s - 1 when positive, s + 1 when negative.
  for (int32_t i = 0; i < 200; ++i) {
    const int32_t s = m_audio->m_chord[i];
    const int32_t expected = s > 0 ? s - 1 : (s < 0 ? s + 1 : 0);
    ASSERT_EQ(m_audio->m_recording[24000 + i], expected) << i;
  }
}

// Started before m_measuring is set, the priming queues nothing; the thread
// restarts after 200 ms without a completed buffer and then plays the signal.
TEST_F(PlaybackTest, StalledStartRestartsAndPlays) {
  m_audio->BuildTestSignal(20.0, 20000.0);
  OpenOutputDevice();
  ASSERT_TRUE(m_audio->StartPlayback());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(m_audio->m_playPosition.load(), 0);
  m_audio->m_measuring.store(1);
  EXPECT_TRUE(WaitFor([&] { return m_audio->m_playPosition.load() > 100000; }, 5000));
  const auto start = std::chrono::steady_clock::now();
  m_audio->StopPlayback();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_TRUE(Ended());
}

TEST_F(PlaybackTest, EndsScheduledTogetherCloseOnce) {
  m_audio->BuildTestSignal(20.0, 20000.0);
  OpenOutputDevice();
  m_audio->m_measuring.store(1);
  ASSERT_TRUE(m_audio->StartPlayback());
  m_audio->SchedulePlaybackEnd(20);
  m_audio->SchedulePlaybackEnd(20);
  ASSERT_TRUE(WaitFor([&] { return Ended() && m_audio->m_endCallbackBusy.load() == 0; }, 3000));
  EXPECT_EQ(m_audio->m_measuring.load(), 0);
  EXPECT_EQ(m_audio->m_outputOpen.load(), 0);
  // The device was closed cleanly: it opens again.
  EXPECT_EQ(m_audio->OpenOutput(48000, 0), kWaveOk);
  EXPECT_TRUE(m_audio->CloseOutput());
}

// A stopped playback leaves its end pending (100 ms); a new playback started
// meanwhile must outlive it, or a replay loaded right after a measurement
// would be cut off and never report its end.
TEST_F(PlaybackTest, PendingEndOfAnEarlierPlaybackSparesTheNextOne) {
  m_audio->BuildTestSignal(20.0, 20000.0);
  OpenOutputDevice();
  m_audio->m_measuring.store(1);
  ASSERT_TRUE(m_audio->StartPlayback());
  // As long as the end the leaving thread schedules itself, so that a loaded
  // machine still starts the next playback while both ends are pending.
  constexpr auto kPending = std::chrono::milliseconds(100);
  const auto scheduled = std::chrono::steady_clock::now();
  m_audio->SchedulePlaybackEnd(static_cast<int32_t>(kPending.count()));
  m_audio->StopPlayback();
  ASSERT_TRUE(Ended());

  OpenOutputDevice();
  const bool started = m_audio->StartPlayback();
  if (std::chrono::steady_clock::now() - scheduled >= kPending) {
    // A stalled machine let the end fall due before the restart: the end then
    // rightly belonged to no later playback, and there is nothing to check.
    m_audio->StopPlayback();
    GTEST_SKIP() << "the restart came after the pending end was due";
  }
  ASSERT_TRUE(started);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_TRUE(m_audio->PlaybackThreadExists());
  EXPECT_EQ(m_audio->m_measuring.load(), 1);
  EXPECT_NE(m_audio->m_waveOut.load(), nullptr);
  m_audio->StopPlayback();
  EXPECT_TRUE(Ended());
}

TEST_F(PlaybackTest, StartNeedsAnOpenOutput) {
  EXPECT_FALSE(m_audio->StartPlayback());
  EXPECT_EQ(m_audio->OpenOutput(48000, 7), kWaveBadDeviceId);
  EXPECT_EQ(m_audio->m_waveOut.load(), nullptr);
  EXPECT_FALSE(m_audio->FillSweepBuffer(0));
  EXPECT_FALSE(m_audio->FillReplayBuffer(0));
}

}  // namespace
