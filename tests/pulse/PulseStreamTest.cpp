// The record and playback streams against the private sound server: what is
// played on the loopback sink comes back on its monitor bit for bit, at the
// pace of the sink, through the same calls the engine makes.

#include "audio/pulse/CPulseDevice.h"
#include "audio/pulse/CPulseError.h"
#include "tests/pulse/PulseTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBuffers = 128;
constexpr int kFramesPerBuffer = 128;
constexpr int kRate = 48000;
constexpr char kLoopSink[] = "Loopback test output";
constexpr char kLoopMonitor[] = "Monitor of Loopback test output";

const CAudioFormat kOutputFormat{kFormatPcm, 2, kRate, kRate * 4, 4, 16, 18, 0, 0};
const CAudioFormat kCaptureFormat{kFormatPcm, 2, kRate, kRate * 8, 8, 32, 0, 0, 0};

// A signal without repeats, so that there is one way only to line it up.
int16_t Left(int k) { return static_cast<int16_t>((k * 7919 + 12345) % 65536 - 32768); }
int16_t Right(int k) { return static_cast<int16_t>(-1 - Left(k)); }

struct Notifications {
  std::atomic<int> m_open{0};
  std::atomic<int> m_close{0};
  std::atomic<int> m_done{0};

  static void Callback(void* context, EWaveMessage message, CWaveHeader*) {
    auto* self = static_cast<Notifications*>(context);
    switch (message) {
      case EWaveMessage::Open:
        ++self->m_open;
        break;
      case EWaveMessage::Close:
        ++self->m_close;
        break;
      case EWaveMessage::Done:
        ++self->m_done;
        break;
    }
  }
};

class PulseStream : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PULSE_SERVER();
    ASSERT_TRUE(m_device.Connect()) << m_device.LastErrorDetail();
    m_sink = pulsetest::OutputIndex(m_device, kLoopSink);
    ASSERT_GE(m_sink, 0);
    for (int j = 0; j < kBuffers; ++j) {
      m_headers[j].m_data = m_buffers[j];
      m_headers[j].m_length = sizeof m_buffers[j];
      ASSERT_EQ(m_device.PrepareHeader(m_headers[j]), kWaveOk);
    }
  }

  void FillBuffer(int j, int firstFrame) {
    auto* frames = reinterpret_cast<int16_t*>(m_buffers[j]);
    for (int i = 0; i < kFramesPerBuffer; ++i) {
      frames[2 * i] = Left(firstFrame + i);
      frames[2 * i + 1] = Right(firstFrame + i);
    }
  }

  bool WaitDone(const CWaveHeader& header, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while ((header.m_flags.load() & kHeaderDone) == 0) {
      if (Clock::now() > end) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  void PlayAndCompare(bool tolerateDropout, bool& droppedOut);

  CPulseDevice m_device;
  int m_sink = -1;
  Notifications m_notes;
  uint8_t m_buffers[kBuffers][kFramesPerBuffer * 4] = {};
  CWaveHeader m_headers[kBuffers];
};

// Reads the capture stream on its own thread, as the engine's capture thread does.
class CaptureReader {
 public:
  explicit CaptureReader(CAudioDevice& device) : m_device(device), m_thread([this] { Run(); }) {}
  ~CaptureReader() { Stop(); }

  void Stop() {
    m_running = false;
    if (m_thread.joinable()) {
      m_thread.join();
    }
  }

  std::vector<int32_t> m_samples;
  std::atomic<size_t> m_nonZeroFrom{0};  // frames read since the first sound
  std::atomic<int32_t> m_error{kAudioOk};
  uint32_t m_silentPackets = 0;

 private:
  void Run() {
    while (m_running) {
      uint32_t frames = 0;
      int32_t code = m_device.GetNextPacketSize(frames);
      if (code == kAudioOk && frames == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      const int32_t* data = nullptr;
      uint32_t flags = 0;
      if (code == kAudioOk) {
        code = m_device.GetCaptureBuffer(data, frames, flags);
      }
      if (code == kAudioOk) {
        if ((flags & kPacketSilent) != 0) {
          ++m_silentPackets;
          m_samples.insert(m_samples.end(), static_cast<size_t>(frames) * 2, 0);
        } else {
          m_samples.insert(m_samples.end(), data, data + static_cast<size_t>(frames) * 2);
          m_heard =
              m_heard || std::any_of(data, data + static_cast<size_t>(frames) * 2, [](int32_t v) { return v != 0; });
        }
        if (m_heard) {
          m_nonZeroFrom += frames;
        }
        code = m_device.ReleaseCaptureBuffer(frames);
      }
      if (code != kAudioOk) {
        m_error = code;
        return;
      }
    }
  }

  CAudioDevice& m_device;
  bool m_heard = false;
  std::atomic<bool> m_running{true};
  std::thread m_thread;
};

// Plays 2 s on the loopback sink and compares what its monitor gives back.
// `droppedOut` is set, without a failure, when the only fault is one gap of
// silence (a dropout of a busy machine, which the engine reports as such) and
// `tolerateDropout` holds.
void PulseStream::PlayAndCompare(bool tolerateDropout, bool& droppedOut) {
  droppedOut = false;
  m_notes.m_open = 0;
  m_notes.m_close = 0;
  m_notes.m_done = 0;
  for (CWaveHeader& header : m_headers) {
    ASSERT_EQ(m_device.PrepareHeader(header), kWaveOk);
  }
  const int source = pulsetest::CaptureIndex(m_device, kLoopMonitor);
  ASSERT_GE(source, 0);
  ASSERT_EQ(m_device.OpenCaptureEndpoint(static_cast<uint32_t>(source)), kAudioOk);
  CAudioFormat mix;
  ASSERT_EQ(m_device.GetCaptureMixFormat(mix), kAudioOk);
  EXPECT_EQ(mix.m_tag, kFormatFloat);
  EXPECT_EQ(mix.m_bits, 32);
  EXPECT_EQ(mix.m_channels, 2);
  EXPECT_EQ(mix.m_rate, 48000u);
  ASSERT_EQ(m_device.InitializeCapture(kCaptureFormat, 1000000), kAudioOk);
  uint32_t bufferFrames = 0;
  ASSERT_EQ(m_device.GetCaptureBufferSize(bufferFrames), kAudioOk);
  EXPECT_EQ(bufferFrames, 4800u);
  ASSERT_EQ(m_device.StartCaptureStream(), kAudioOk);
  CaptureReader reader(m_device);

  ASSERT_EQ(m_device.OpenWaveOut(m_sink, kOutputFormat, Notifications::Callback, &m_notes), kWaveOk);
  EXPECT_EQ(m_notes.m_open.load(), 1);
  constexpr int kSignalBuffers = 750;  // 2 s
  // Then silence: PipeWire plays only whole graph cycles, holding back the
  // last part of a cycle until more comes.
  constexpr int kPlayedBuffers = kSignalBuffers + 16;
  const auto start = Clock::now();
  for (int b = 0; b < kPlayedBuffers; ++b) {
    CWaveHeader& header = m_headers[b % kBuffers];
    if (b >= kBuffers) {
      ASSERT_TRUE(WaitDone(header, 1000)) << "buffer " << b;
    }
    if (b < kSignalBuffers) {
      FillBuffer(b % kBuffers, b * kFramesPerBuffer);
    } else {
      std::memset(m_buffers[b % kBuffers], 0, sizeof m_buffers[0]);
    }
    ASSERT_EQ(m_device.WriteHeader(header), kWaveOk) << "buffer " << b;
  }
  for (const CWaveHeader& header : m_headers) {
    ASSERT_TRUE(WaitDone(header, 1000));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Done means taken by the server, which takes no more than the sink plays
  // plus its own buffer: the last 128 buffers cannot all be done at once.
  const double atLeast = (kPlayedBuffers * kFramesPerBuffer - CPulsePlayback::kServerBufferBytes / 4) / double(kRate);
  EXPECT_GT(seconds, atLeast - 0.1);
  EXPECT_LT(seconds, atLeast + 1.5);
  EXPECT_EQ(m_notes.m_done.load(), kPlayedBuffers);

  // The server still holds the end of the signal: wait until it is heard.
  const size_t frames = static_cast<size_t>(kSignalBuffers) * kFramesPerBuffer;
  const auto heardBy = Clock::now() + std::chrono::seconds(3);
  while (reader.m_nonZeroFrom.load() < frames + kFramesPerBuffer && Clock::now() < heardBy) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  reader.Stop();
  EXPECT_EQ(reader.m_error.load(), kAudioOk);
  EXPECT_EQ(m_device.StopCaptureStream(), kAudioOk);
  m_device.CloseCaptureEndpoint();
  EXPECT_EQ(m_device.ResetWaveOut(), kWaveOk);
  for (CWaveHeader& header : m_headers) {
    EXPECT_EQ(m_device.UnprepareHeader(header), kWaveOk);
  }
  EXPECT_EQ(m_device.CloseWaveOut(), kWaveOk);
  EXPECT_EQ(m_notes.m_close.load(), 1);

  const std::vector<int32_t>& got = reader.m_samples;
  size_t first = 0;
  while (first < got.size() && got[first] == 0) {
    ++first;
  }
  ASSERT_EQ(first % 2, 0u);
  ASSERT_GE(got.size(), first + 2 * frames) << "the capture lost the end of the signal";
  size_t wrong = 0;
  size_t firstWrong = frames;
  for (size_t k = 0; k < frames; ++k) {
    const int32_t l = got[first + 2 * k];
    const int32_t r = got[first + 2 * k + 1];
    if (l != int32_t{Left(static_cast<int>(k))} * 65536 || r != int32_t{Right(static_cast<int>(k))} * 65536) {
      firstWrong = wrong == 0 ? k : firstWrong;
      ++wrong;
    }
  }
  size_t silent = 0;
  for (size_t k = firstWrong; k < firstWrong + wrong && first + 2 * k + 1 < got.size(); ++k) {
    silent += got[first + 2 * k] == 0 && got[first + 2 * k + 1] == 0 ? 1 : 0;
  }
  if (wrong != 0 && tolerateDropout && silent == wrong) {
    droppedOut = true;
    std::printf("a dropout of %zu frames at frame %zu: once more\n", wrong, firstWrong);
    return;
  }
  if (wrong != 0) {
    // Where the signal went on: a gap or a repeat in the stream.
    for (size_t j = first + 2 * firstWrong; j + 1 < got.size(); j += 2) {
      if (got[j] == int32_t{Left(static_cast<int>(firstWrong))} * 65536) {
        ADD_FAILURE() << "frame " << firstWrong << " found " << (j - first) / 2 - firstWrong << " frames late";
        break;
      }
    }
  }
  EXPECT_EQ(wrong, 0u) << "first wrong frame " << firstWrong;
}

TEST_F(PulseStream, PlaybackComesBackOnTheMonitorBitForBitAtThePaceOfTheSink) {
  constexpr int kAttempts = 3;
  bool droppedOut = true;
  for (int attempt = 1; attempt <= kAttempts && droppedOut; ++attempt) {
    PlayAndCompare(attempt < kAttempts, droppedOut);
    if (HasFatalFailure()) {
      return;
    }
  }
}

TEST_F(PulseStream, QueuedBuffersHoldTheCloseUntilResetReturnsThem) {
  // Silent buffers: other cases may be listening to this sink meanwhile.
  // The server takes its own buffer's worth at once; what follows waits.
  ASSERT_EQ(m_device.OpenWaveOut(m_sink, kOutputFormat, Notifications::Callback, &m_notes), kWaveOk);
  int written = 0;
  for (int round = 0; round < 2; ++round) {
    for (CWaveHeader& header : m_headers) {
      ASSERT_TRUE(written < kBuffers || WaitDone(header, 1000));
      ASSERT_EQ(m_device.WriteHeader(header), kWaveOk);
      ++written;
    }
  }
  CWaveHeader& last = m_headers[kBuffers - 1];
  ASSERT_NE(last.m_flags.load() & kHeaderInQueue, 0u);
  EXPECT_EQ(m_device.WriteHeader(last), kWaveStillPlaying);
  EXPECT_EQ(m_device.UnprepareHeader(last), kWaveStillPlaying);
  EXPECT_EQ(m_device.CloseWaveOut(), kWaveStillPlaying);
  EXPECT_EQ(m_notes.m_close.load(), 0);

  EXPECT_EQ(m_device.ResetWaveOut(), kWaveOk);
  EXPECT_EQ(m_notes.m_done.load(), written);
  for (CWaveHeader& header : m_headers) {
    EXPECT_EQ(header.m_flags.load() & (kHeaderDone | kHeaderInQueue), kHeaderDone);
    EXPECT_EQ(m_device.UnprepareHeader(header), kWaveOk);
  }
  EXPECT_EQ(m_device.WriteHeader(m_headers[0]), kWaveError) << "an unprepared buffer was queued";
  EXPECT_EQ(m_device.CloseWaveOut(), kWaveOk);
  EXPECT_EQ(m_notes.m_close.load(), 1);
  EXPECT_EQ(m_device.CloseWaveOut(), kWaveInvalidHandle);
}

TEST_F(PulseStream, APreparedAgainBufferLeavesTheQueue) {
  // The playback thread starts over by preparing every buffer again: none may
  // then be played twice or stay queued. (Silent buffers, as above.)
  ASSERT_EQ(m_device.OpenWaveOut(m_sink, kOutputFormat, Notifications::Callback, &m_notes), kWaveOk);
  for (int j = 0; j < kBuffers; ++j) {
    ASSERT_EQ(m_device.WriteHeader(m_headers[j]), kWaveOk);
  }
  for (CWaveHeader& header : m_headers) {
    header.Clear();
    header.m_data = m_buffers[&header - m_headers];
    header.m_length = sizeof m_buffers[0];
    ASSERT_EQ(m_device.PrepareHeader(header), kWaveOk);
  }
  const int doneBefore = m_notes.m_done.load();
  for (int j = 0; j < kBuffers; ++j) {
    ASSERT_EQ(m_device.WriteHeader(m_headers[j]), kWaveOk) << j;
  }
  for (const CWaveHeader& header : m_headers) {
    ASSERT_TRUE(WaitDone(header, 1000));
  }
  EXPECT_EQ(m_notes.m_done.load() - doneBefore, kBuffers);
  EXPECT_EQ(m_device.CloseWaveOut(), kWaveOk);
}

TEST_F(PulseStream, RefusesWhatItCannotOpen) {
  uint32_t count = 0;
  ASSERT_EQ(m_device.CaptureEndpointCount(count), kAudioOk);
  EXPECT_EQ(m_device.OpenCaptureEndpoint(count), kAudioDeviceInvalidated);
  EXPECT_EQ(m_device.InitializeCapture(kCaptureFormat, 1000000), kAudioNotInitialized);

  ASSERT_EQ(m_device.OpenCaptureEndpoint(0), kAudioOk);
  CAudioFormat sixteen = kCaptureFormat;
  sixteen.m_bits = 16;
  sixteen.m_blockAlign = 4;
  EXPECT_EQ(m_device.InitializeCapture(sixteen, 1000000), kAudioUnsupportedFormat);
  CAudioFormat floats = kCaptureFormat;
  floats.m_tag = kFormatFloat;
  EXPECT_EQ(m_device.InitializeCapture(floats, 1000000), kAudioUnsupportedFormat);
  m_device.CloseCaptureEndpoint();

  EXPECT_EQ(m_device.OpenWaveOut(m_device.OutputDeviceCount(), kOutputFormat, nullptr, nullptr), kWaveBadDeviceId);
  CAudioFormat eight = kOutputFormat;
  eight.m_bits = 8;
  EXPECT_EQ(m_device.OpenWaveOut(m_sink, eight, nullptr, nullptr), kWaveBadFormat);
}

}  // namespace
