#pragma once
// The playback stream of one sink: 16-bit stereo frames written as the
// server asks for them. The playback thread waits for room and writes; the
// controlling thread opens, drops and closes; the server's requests arrive
// on the main loop's thread and wake the waiting writer.

#include <atomic>
#include <cstdint>

#include "audio/CAudioDevice.h"
#include "audio/pulse/CStreamWake.h"

class CPulseServer;
struct pa_stream;

class CPulsePlayback {
 public:
  explicit CPulsePlayback(CPulseServer& server) : m_server(server) {}
  ~CPulsePlayback() { Close(); }
  CPulsePlayback(const CPulsePlayback&) = delete;
  CPulsePlayback& operator=(const CPulsePlayback&) = delete;

  // Controlling thread: a stream on sink `sinkName` (null: the server's
  // default sink, followed when it changes).
  DeviceError Open(const char* sinkName, uint32_t rate);
  // Playback thread: see CAudioDevice::AwaitPlaybackRoom and WritePlayback.
  DeviceError AwaitRoom(uint32_t& frames, uint32_t atLeast, int32_t timeoutMs);
  DeviceError Write(const int16_t* frames, uint32_t count);
  // Controlling thread.
  DeviceError Drop();
  void Close();
  // Times the sink ran dry in the middle of a playback, or was handed more
  // than it could hold; any thread.
  uint32_t Xruns() const { return m_xruns.load(std::memory_order_relaxed); }

  static constexpr uint32_t kFrameBytes = CAudioDevice::kPlaybackChannels * sizeof(int16_t);
  // What the server holds ahead of the sink: 1 s, so that a loaded machine
  // may hold the writer back for most of a second without the sink running
  // dry (PulseAudio's own default is 2 s). A measurement does not care how
  // late the sweep plays; a replay's sound follows its curve by as much.
  static constexpr uint32_t kTargetMs = 1000;
  // How much room makes a request: 50 ms, as long as a capture delivery, so
  // that the playback asks for no shorter graph cycles than the capture.
  static constexpr uint32_t kRequestMs = 50;

 private:
  static void OnWritable(pa_stream* stream, size_t bytes, void* userdata);
  static void OnUnderflow(pa_stream* stream, void* userdata);
  static void OnOverflow(pa_stream* stream, void* userdata);
  static void OnState(pa_stream* stream, void* userdata);
  // Locked: the stream's room in frames, or its failure.
  DeviceError Room(uint32_t& frames);

  CPulseServer& m_server;
  pa_stream* m_stream = nullptr;  // main loop's lock
  CStreamWake m_wake;
  std::atomic<uint32_t> m_xruns{0};
  bool m_starved = false;  // ran dry; a dropout if more is played (main loop's lock)
};
