// The simulated loopback pair: the virtual loudspeaker's documented response,
// noise and latency, and the device's streams and pacing.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audio/MeasurementEngine.h"
#include "audio/sim/CSimLoopback.h"
#include "tests/audio/AudioTestSupport.h"

namespace {

double MeasuredGainDb(double frequency) {
  CSimLoudspeaker speaker;
  double peak = 0.0;
  const int total = 96000;
  for (int n = 0; n < total; ++n) {
    const double x = 16384.0 * std::sin(2.0 * std::numbers::pi * frequency * n / 48000.0);
    const double y = speaker.Process(x);
    if (n >= total - 9600) {
      peak = std::fmax(peak, std::fabs(y));
    }
  }
  // Input at half of 16-bit full scale, output against 32-bit full scale.
  return 20.0 * std::log10(peak / 2147483648.0 / 0.5);
}

TEST(SimLoudspeaker, ResponseIsTheDocumentedOne) {
  EXPECT_NEAR(CSimLoudspeaker::ResponseDb(1000.0), -6.0, 0.02);
  EXPECT_NEAR(CSimLoudspeaker::ResponseDb(50.0), -6.0 - 3.0103, 0.001);
  EXPECT_NEAR(CSimLoudspeaker::ResponseDb(16000.0), -6.0 - 3.0103, 0.001);
  for (double f : {30.0, 50.0, 200.0, 1000.0, 8000.0, 16000.0, 20000.0}) {
    EXPECT_NEAR(MeasuredGainDb(f), CSimLoudspeaker::ResponseDb(f), 0.1) << f << " Hz";
  }
}

TEST(SimLoudspeaker, LatencyAndNoiseFloor) {
  CSimLoudspeaker speaker;
  double power = 0.0;
  int first = -1;
  for (int n = 0; n < 48000; ++n) {
    const int32_t y = speaker.Process(n == 0 ? 32767.0 : 0.0);
    if (first < 0 && std::abs(y) > 1000000) {
      first = n;
    }
    if (n >= 24000) {
      power += (y / 2147483648.0) * (y / 2147483648.0);
    }
  }
  EXPECT_EQ(first, CSimLoudspeaker::kLatencyFrames);
  EXPECT_NEAR(10.0 * std::log10(power / 24000.0), CSimLoudspeaker::kNoiseDbfs, 0.5);
}

// Writes `count` frames of the ramp 0, 1, 2, ... (continued from `next`) on
// both channels, as the server asks for them.
void WriteRamp(CSimLoopback& sim, uint32_t count, int16_t& next) {
  std::vector<int16_t> frames;
  while (count > 0) {
    uint32_t room = 0;
    ASSERT_EQ(sim.AwaitPlaybackRoom(room, 1, 1000), DeviceError::None);
    ASSERT_GT(room, 0u);
    ASSERT_EQ(room % CSimLoopback::kTickFrames, 0u) << "the room comes in whole ticks";
    const uint32_t n = room < count ? room : count;
    frames.resize(2 * n);
    for (uint32_t i = 0; i < n; ++i, ++next) {
      frames[2 * i] = next;
      frames[2 * i + 1] = next;
    }
    ASSERT_EQ(sim.WritePlayback(frames.data(), n), DeviceError::None);
    count -= n;
  }
}

TEST(SimDevice, PlaybackTakesWhatItHasRoomForAndRefusesMore) {
  CSimLoopback sim(false);  // real time: the output drains slowly
  uint32_t room = 0;
  EXPECT_EQ(sim.AwaitPlaybackRoom(room, 1, 1), DeviceError::NotOpen);
  ASSERT_EQ(sim.OpenPlayback(0, 48000), DeviceError::None);
  EXPECT_EQ(sim.OpenPlayback(0, 48000), DeviceError::DeviceBusy);
  ASSERT_EQ(sim.AwaitPlaybackRoom(room, 1, 1000), DeviceError::None);
  EXPECT_EQ(room, CSimLoopback::kOutputCapacity);
  std::vector<int16_t> frames(2 * (room + CSimLoopback::kTickFrames));
  EXPECT_EQ(sim.WritePlayback(frames.data(), room + CSimLoopback::kTickFrames), DeviceError::Failed);
  ASSERT_EQ(sim.WritePlayback(frames.data(), room), DeviceError::None);
  // Full: room comes back as the output plays, tick by tick.
  ASSERT_EQ(sim.AwaitPlaybackRoom(room, 1, 1000), DeviceError::None);
  EXPECT_GT(room, 0u);
  EXPECT_LT(room, CSimLoopback::kOutputCapacity / 2);
  ASSERT_EQ(sim.DropPlayback(), DeviceError::None);
  ASSERT_EQ(sim.AwaitPlaybackRoom(room, 1, 1000), DeviceError::None);
  EXPECT_EQ(room, CSimLoopback::kOutputCapacity);
  sim.ClosePlayback();
  EXPECT_EQ(sim.WritePlayback(frames.data(), 1), DeviceError::NotOpen);
}

TEST(SimDevice, OpenRefusesWhatItDoesNotHave) {
  CSimLoopback sim(true);
  const struct {
    uint32_t m_index, m_rate, m_channels;
    DeviceError m_error;
  } cases[] = {
      {1, 48000, 2, DeviceError::NoSuchDevice},
      {0, 44100, 2, DeviceError::FormatRefused},
      {0, 48000, 0, DeviceError::FormatRefused},
      {0, 48000, 3, DeviceError::FormatRefused},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sim.OpenCapture(c.m_index, c.m_rate, c.m_channels), c.m_error)
        << c.m_index << " " << c.m_rate << " " << c.m_channels;
  }
  EXPECT_EQ(sim.OpenPlayback(1, 48000), DeviceError::NoSuchDevice);
  EXPECT_EQ(sim.OpenPlayback(0, 44100), DeviceError::FormatRefused);
}

// Fast mode loses nothing: every played frame comes back on the microphone,
// and a two-channel capture can carry what was played as its second channel.
TEST(SimDevice, FastModeBringsBackEveryFrameAndThePlayedReference) {
  for (const uint32_t channels : {1u, 2u}) {
    CSimLoopback sim(true);
    sim.SetPlayedOnSecondChannel(true);
    ASSERT_EQ(sim.OpenCapture(0, 48000, channels), DeviceError::None);
    ASSERT_EQ(sim.OpenPlayback(0, 48000), DeviceError::None);
    // Started after the output is open: a microphone alone would fill with silence first.
    ASSERT_EQ(sim.StartCapture(), DeviceError::None);
    const uint32_t total = 400 * CSimLoopback::kTickFrames;  // far more than the microphone holds
    uint32_t captured = 0;
    uint32_t written = 0;
    int16_t next = 0;
    int32_t expected = 0;
    while (captured < total) {
      if (written < total) {
        WriteRamp(sim, CSimLoopback::kTickFrames, next);
        written += CSimLoopback::kTickFrames;
      }
      const int32_t* data = nullptr;
      uint32_t frames = 0;
      ASSERT_EQ(sim.ReadCapture(data, frames, written == total ? 10 : 0), DeviceError::None);
      ASSERT_TRUE(frames == 0 || data != nullptr);
      for (uint32_t n = 0; n < frames && channels == 2; ++n, ++expected) {
        // Both channels of the ramp summed and halved, on the 32-bit scale.
        ASSERT_EQ(data[2 * n + 1], static_cast<int16_t>(expected) * 65536) << captured + n;
      }
      captured += frames;
      ASSERT_LE(captured, total + CSimLoopback::kTickFrames * 4);  // silence would show up here
    }
    EXPECT_EQ(sim.DropoutReports(), 0u);
    sim.ClosePlayback();
    sim.CloseCapture();
  }
}

TEST(SimPacing, RealTimeModeRunsAtTheEngineRate) {
  MeasurementEngine engine(std::make_unique<CSimLoopback>(false));
  int32_t count = 0;
  ASSERT_EQ(engine.Catalogue().ListInputs(count), DeviceError::None);
  ASSERT_EQ(engine.Capture().Open(engine.Catalogue(), 0), DeviceError::None);
  ASSERT_EQ(engine.Capture().Start(), DeviceError::None);
  auto recorded = [&] { return engine.Core().ReadProgress().m_recorded; };
  ASSERT_TRUE(WaitFor([&] { return recorded() > 0; }, 2000));
  const int32_t before = recorded();
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const int32_t frames = recorded() - before;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  engine.Capture().Close();
  // What the microphone buffered before the first read may come on top.
  EXPECT_LT(frames, (seconds + 0.1) * 48000.0 + CSimLoopback::kInputCapacity);
  EXPECT_GT(frames, (seconds - 0.25) * 48000.0);
}

}  // namespace
