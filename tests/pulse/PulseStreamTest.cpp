// The record and playback streams against the private sound server: what is
// played on the loopback sink comes back on its monitor bit for bit, at the
// pace of the sink, through the same calls the engine makes.

#include "audio/pulse/CPulseDevice.h"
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

constexpr int kRate = 48000;
constexpr char kLoopSink[] = "Loopback test output";
constexpr char kLoopMonitor[] = "Monitor of Loopback test output";

// A signal without repeats, so that there is one way only to line it up.
int16_t Left(int k) { return static_cast<int16_t>((k * 7919 + 12345) % 65536 - 32768); }
int16_t Right(int k) { return static_cast<int16_t>(-1 - Left(k)); }

class PulseStream : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PULSE_SERVER();
    ASSERT_TRUE(m_device.Connect()) << m_device.ServerMessage();
    m_sink = pulsetest::OutputIndex(m_device, kLoopSink);
    ASSERT_GE(m_sink, 0);
  }

  // Writes frames `first`, ... of the signal (silence from `silentFrom` on)
  // as the server asks for them, until `count` are written.
  void Play(int first, int count, int silentFrom, uint32_t& largestRequest) {
    std::vector<int16_t> frames;
    for (int written = 0; written < count;) {
      uint32_t room = 0;
      ASSERT_EQ(m_device.AwaitPlaybackRoom(room, 1, 1000), DeviceError::None);
      ASSERT_GT(room, 0u) << "the server asked for nothing in 1 s";
      largestRequest = std::max(largestRequest, room);
      const int n = std::min(static_cast<int>(room), count - written);
      frames.assign(static_cast<size_t>(n) * 2, 0);
      for (int i = 0; i < n; ++i) {
        const int k = first + written + i;
        if (k < silentFrom) {
          frames[2 * i] = Left(k);
          frames[2 * i + 1] = Right(k);
        }
      }
      ASSERT_EQ(m_device.WritePlayback(frames.data(), static_cast<uint32_t>(n)), DeviceError::None);
      written += n;
    }
  }

  void PlayAndCompare(bool tolerateDropout, bool& droppedOut);

  CPulseDevice m_device;
  int m_sink = -1;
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
  std::atomic<DeviceError> m_error{DeviceError::None};
  uint32_t m_holes = 0;
  uint32_t m_largestRead = 0;

 private:
  void Run() {
    while (m_running) {
      const int32_t* data = nullptr;
      uint32_t frames = 0;
      const DeviceError error = m_device.ReadCapture(data, frames, 50);
      if (error != DeviceError::None) {
        m_error = error;
        return;
      }
      m_largestRead = std::max(m_largestRead, frames);
      if (data == nullptr) {
        m_holes += frames > 0 ? 1 : 0;
        m_samples.insert(m_samples.end(), static_cast<size_t>(frames) * 2, 0);
      } else {
        m_samples.insert(m_samples.end(), data, data + static_cast<size_t>(frames) * 2);
        m_heard =
            m_heard || std::any_of(data, data + static_cast<size_t>(frames) * 2, [](int32_t v) { return v != 0; });
      }
      if (m_heard) {
        m_nonZeroFrom += frames;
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
  const int source = pulsetest::CaptureIndex(m_device, kLoopMonitor);
  ASSERT_GE(source, 0);
  ASSERT_EQ(m_device.OpenCapture(static_cast<uint32_t>(source), kRate, 2), DeviceError::None);
  ASSERT_EQ(m_device.StartCapture(), DeviceError::None);
  CaptureReader reader(m_device);

  ASSERT_EQ(m_device.OpenPlayback(m_sink, kRate), DeviceError::None);
  constexpr int kSignalFrames = 2 * kRate;
  // Then silence: PipeWire plays only whole graph cycles, holding back the
  // last part of a cycle until more comes.
  constexpr int kPlayedFrames = kSignalFrames + kRate / 4;
  const auto start = Clock::now();
  uint32_t largestRequest = 0;
  Play(0, kPlayedFrames, kSignalFrames, largestRequest);
  if (HasFatalFailure()) {
    return;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // The server takes no more than the sink plays plus what it holds ahead.
  const double ahead = CPulsePlayback::kTargetMs / 1000.0;
  EXPECT_GT(seconds, static_cast<double>(kPlayedFrames) / kRate - ahead - 0.1);
  EXPECT_LT(seconds, static_cast<double>(kPlayedFrames) / kRate + 1.5);
  // The server asks in pieces of its own size, never beyond what it holds.
  EXPECT_LE(largestRequest, static_cast<uint32_t>(kRate * CPulsePlayback::kTargetMs / 1000));

  // The server still holds the end of the signal: wait until it is heard.
  const auto frames = static_cast<size_t>(kSignalFrames);
  const auto heardBy = Clock::now() + std::chrono::seconds(3);
  while (reader.m_nonZeroFrom.load() < frames + 128 && Clock::now() < heardBy) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  reader.Stop();
  EXPECT_EQ(reader.m_error.load(), DeviceError::None);
  EXPECT_GT(reader.m_largestRead, 0u);
  EXPECT_LE(reader.m_largestRead, CPulseCapture::kMaxReadFrames);
  EXPECT_EQ(m_device.StopCapture(), DeviceError::None);
  m_device.CloseCapture();
  EXPECT_EQ(m_device.DropPlayback(), DeviceError::None);
  m_device.ClosePlayback();
  EXPECT_EQ(m_device.WritePlayback(nullptr, 0), DeviceError::NotOpen);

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

// A single channel comes back as the left one of the same sound.
TEST_F(PulseStream, OneChannelCaptureReadsOneSamplePerFrame) {
  const int source = pulsetest::CaptureIndex(m_device, kLoopMonitor);
  ASSERT_GE(source, 0);
  ASSERT_EQ(m_device.OpenCapture(static_cast<uint32_t>(source), kRate, 1), DeviceError::None);
  ASSERT_EQ(m_device.StartCapture(), DeviceError::None);
  const int32_t* data = nullptr;
  uint32_t frames = 0;
  uint32_t read = 0;
  for (int tries = 0; tries < 100 && read < kRate / 10; ++tries) {
    ASSERT_EQ(m_device.ReadCapture(data, frames, 50), DeviceError::None);
    read += frames;
  }
  EXPECT_GE(read, static_cast<uint32_t>(kRate / 10));
  m_device.CloseCapture();
}

// Once the server holds all it will take, it asks for no more until the sink
// has played a request's worth; a drop empties it at once. (Silence: other
// cases may be listening to this sink meanwhile.)
TEST_F(PulseStream, RoomFollowsTheSinkAndADropEmptiesIt) {
  ASSERT_EQ(m_device.OpenPlayback(m_sink, kRate), DeviceError::None);
  uint32_t room = 0;
  ASSERT_EQ(m_device.AwaitPlaybackRoom(room, 1, 1000), DeviceError::None);
  ASSERT_GT(room, 0u);
  const uint32_t full = room;
  std::vector<int16_t> silence(static_cast<size_t>(full) * 2, 0);
  ASSERT_EQ(m_device.WritePlayback(silence.data(), full), DeviceError::None);
  ASSERT_EQ(m_device.AwaitPlaybackRoom(room, 1, 0), DeviceError::None);
  EXPECT_LT(room, full / 2);
  ASSERT_EQ(m_device.DropPlayback(), DeviceError::None);
  ASSERT_EQ(m_device.AwaitPlaybackRoom(room, 1, 1000), DeviceError::None);
  EXPECT_GT(room, full / 2);
  m_device.ClosePlayback();
  EXPECT_EQ(m_device.AwaitPlaybackRoom(room, 1, 0), DeviceError::NotOpen);
}

// A writer of whole blocks leaves a remainder smaller than a block: asking for
// a block must wait for the next request, not return the remainder at once
// (a writer woken by it over and over kept a core busy and starved the server).
TEST_F(PulseStream, ARemainderSmallerThanAskedForWaitsForTheNextRequest) {
  constexpr uint32_t kBlock = 128;
  ASSERT_EQ(m_device.OpenPlayback(m_sink, kRate), DeviceError::None);
  uint32_t room = 0;
  ASSERT_EQ(m_device.AwaitPlaybackRoom(room, kBlock, 1000), DeviceError::None);
  ASSERT_GE(room, kBlock);
  const uint32_t leave = kBlock / 2;
  std::vector<int16_t> silence(static_cast<size_t>(room) * 2, 0);
  ASSERT_EQ(m_device.WritePlayback(silence.data(), room - leave), DeviceError::None);
  ASSERT_EQ(m_device.AwaitPlaybackRoom(room, kBlock, 2000), DeviceError::None);
  EXPECT_GE(room, kBlock) << "the remainder of " << leave << " frames ended the wait";
  m_device.ClosePlayback();
}

TEST_F(PulseStream, RefusesWhatItCannotOpen) {
  uint32_t count = 0;
  ASSERT_EQ(m_device.InputCount(count), DeviceError::None);
  EXPECT_EQ(m_device.OpenCapture(count, kRate, 2), DeviceError::NoSuchDevice);
  EXPECT_EQ(m_device.ServerMessage(), "No such entity");
  EXPECT_EQ(m_device.StartCapture(), DeviceError::NotOpen);
  EXPECT_EQ(m_device.OpenCapture(0, kRate, 3), DeviceError::FormatRefused);
  EXPECT_EQ(m_device.OpenCapture(0, kRate, 0), DeviceError::FormatRefused);
  EXPECT_EQ(m_device.OpenPlayback(m_device.OutputCount(), kRate), DeviceError::NoSuchDevice);
  EXPECT_EQ(m_device.OpenPlayback(m_sink, 0), DeviceError::FormatRefused);
  const int32_t* data = nullptr;
  uint32_t frames = 0;
  EXPECT_EQ(m_device.ReadCapture(data, frames, 0), DeviceError::NotOpen);
}

}  // namespace
