// The simulated loopback pair: the virtual loudspeaker's documented response,
// noise and latency, and the device's queue, notifications and pacing.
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

struct CDoneLog {
  std::mutex m_lock;
  std::vector<CWaveHeader*> m_done;
  std::atomic<int32_t> m_open{0};
  static void Callback(void* context, EWaveMessage message, CWaveHeader* header) {
    auto* log = static_cast<CDoneLog*>(context);
    if (message == EWaveMessage::Done) {
      std::lock_guard<std::mutex> lock(log->m_lock);
      log->m_done.push_back(header);
    } else {
      log->m_open.store(message == EWaveMessage::Open ? 1 : 0);
    }
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_done.size();
  }
};

// PCM stereo at 48000 Hz with `bits` per sample.
CAudioFormat Stereo(uint16_t bits) {
  CAudioFormat format;
  format.m_tag = kFormatPcm;
  format.m_channels = 2;
  format.m_bits = bits;
  format.m_blockAlign = static_cast<uint16_t>(bits / 4);
  format.m_rate = 48000;
  format.m_bytesPerSecond = 48000u * format.m_blockAlign;
  return format;
}

class SimDeviceTest : public ::testing::Test {
 protected:
  static constexpr int kBuffers = 8;
  uint8_t m_data[kBuffers][512] = {};
  CWaveHeader m_headers[kBuffers];
  CDoneLog m_log;

  void Prepare(CSimLoopback& sim) {
    for (int i = 0; i < kBuffers; ++i) {
      m_headers[i].m_data = m_data[i];
      m_headers[i].m_length = 512;
      ASSERT_EQ(sim.PrepareHeader(m_headers[i]), kWaveOk);
    }
  }
};

TEST_F(SimDeviceTest, BuffersCompleteInOrderAndResetReturnsTheRest) {
  CSimLoopback sim(false);  // real time: the queue drains slowly
  ASSERT_EQ(sim.OpenWaveOut(0, Stereo(16), CDoneLog::Callback, &m_log), kWaveOk);
  EXPECT_EQ(m_log.m_open.load(), 1);
  EXPECT_EQ(sim.OpenWaveOut(0, Stereo(16), CDoneLog::Callback, &m_log), kWaveAllocated);
  Prepare(sim);
  for (auto& header : m_headers) {
    ASSERT_EQ(sim.WriteHeader(header), kWaveOk);
  }
  EXPECT_EQ(sim.UnprepareHeader(m_headers[kBuffers - 1]), kWaveStillPlaying);
  EXPECT_EQ(sim.CloseWaveOut(), kWaveStillPlaying);
  ASSERT_TRUE(WaitFor([&] { return m_log.Count() >= 2; }, 2000));
  EXPECT_EQ(sim.ResetWaveOut(), kWaveOk);
  ASSERT_EQ(m_log.Count(), static_cast<size_t>(kBuffers));
  for (int i = 0; i < kBuffers; ++i) {
    EXPECT_EQ(m_log.m_done[i], &m_headers[i]);
    EXPECT_EQ(m_headers[i].m_flags.load() & (kHeaderDone | kHeaderInQueue), kHeaderDone);
    EXPECT_EQ(sim.UnprepareHeader(m_headers[i]), kWaveOk);
  }
  EXPECT_EQ(sim.CloseWaveOut(), kWaveOk);
  EXPECT_EQ(m_log.m_open.load(), 0);
  EXPECT_EQ(sim.WriteHeader(m_headers[0]), kWaveInvalidHandle);
}

// Fast mode loses nothing: every played frame comes back on the microphone.
TEST_F(SimDeviceTest, FastModeBringsBackEveryFrame) {
  CSimLoopback sim(true);
  ASSERT_EQ(sim.OpenCaptureEndpoint(0), kAudioOk);
  ASSERT_EQ(sim.InitializeCapture(Stereo(32), 1000000), kAudioOk);
  ASSERT_EQ(sim.OpenWaveOut(0, Stereo(16), CDoneLog::Callback, &m_log), kWaveOk);
  Prepare(sim);
  // Started after the output is open: a microphone alone would fill with silence first.
  ASSERT_EQ(sim.StartCaptureStream(), kAudioOk);
  const int rounds = 400;  // 400 x 128 frames, far more than the microphone holds
  uint32_t captured = 0;
  int written = 0;
  while (captured < rounds * 128u) {
    if (written < rounds && m_log.Count() + kBuffers > static_cast<size_t>(written)) {
      ASSERT_EQ(sim.WriteHeader(m_headers[written % kBuffers]), kWaveOk);
      ++written;
    }
    uint32_t frames = 0;
    ASSERT_EQ(sim.GetNextPacketSize(frames), kAudioOk);
    if (frames > 0) {
      const int32_t* data = nullptr;
      uint32_t flags = 0;
      ASSERT_EQ(sim.GetCaptureBuffer(data, frames, flags), kAudioOk);
      ASSERT_EQ(sim.ReleaseCaptureBuffer(frames), kAudioOk);
      captured += frames;
    } else if (written == rounds) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_LE(captured, rounds * 128u + 128u * 4);  // silence would show up here
  }
  // Done notifications come from the device's own thread and may trail the frames.
  EXPECT_TRUE(WaitFor([&] { return m_log.Count() >= static_cast<size_t>(rounds); }, 2000));
  EXPECT_EQ(m_log.Count(), static_cast<size_t>(rounds));
  sim.ResetWaveOut();
  sim.CloseWaveOut();
  sim.CloseCaptureEndpoint();
}

TEST(SimPacing, RealTimeModeRunsAtTheEngineRate) {
  MeasurementEngine engine(std::make_unique<CSimLoopback>(false));
  int32_t count = 0;
  ASSERT_EQ(engine.Catalogue().ListInputs(count), kAudioOk);
  ASSERT_EQ(engine.Capture().Open(engine.Catalogue(), 0), kAudioOk);
  ASSERT_EQ(engine.Capture().Start(), kAudioOk);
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
