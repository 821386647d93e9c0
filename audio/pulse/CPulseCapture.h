#pragma once
// The record stream of one source: signed 32-bit frames of one or two
// channels, read as the server delivers them, with the holes it reports
// handed over as such. Opened and closed on the controlling thread, read on
// the capture thread; the server's notices arrive on the main loop's thread
// and wake the waiting reader.

#include <atomic>
#include <cstdint>

#include "audio/CAudioDevice.h"
#include "audio/pulse/CStreamWake.h"

class CPulseServer;
struct pa_stream;

class CPulseCapture {
 public:
  explicit CPulseCapture(CPulseServer& server) : m_server(server) {}
  ~CPulseCapture() { Close(); }
  CPulseCapture(const CPulseCapture&) = delete;
  CPulseCapture& operator=(const CPulseCapture&) = delete;

  // Controlling thread: the stream on source `sourceName`, corked.
  DeviceError Open(const char* sourceName, uint32_t rate, uint32_t channels);
  DeviceError Start();
  DeviceError Stop();
  // Capture thread: see CAudioDevice::ReadCapture.
  DeviceError Read(const int32_t*& data, uint32_t& frames, int32_t timeoutMs);
  void Close();
  // Holes the server has reported in the capture since the stream was
  // created (lost data), and overflows; any thread.
  uint32_t Holes() const { return m_holes.load(std::memory_order_relaxed); }

  // The size of the server's deliveries: 50 ms. PipeWire sizes its graph
  // cycles from it (its longest, 2048 frames, at its default settings);
  // shorter cycles are missed on a loaded machine, leaving gaps of silence.
  // The display lags the sound by about one delivery more.
  static constexpr uint32_t kFragmentMs = 50;
  // Longer deliveries are handed over in pieces of this size.
  static constexpr uint32_t kMaxReadFrames = 8192;

 private:
  DeviceError Cork(bool cork);
  // Locked: the next delivery peeked, or its failure; frames 0 when none.
  DeviceError Peek(uint32_t& frames);
  // On the main loop's thread: data came, or the stream ended.
  static void OnReadable(pa_stream* stream, size_t bytes, void* userdata);
  static void OnState(pa_stream* stream, void* userdata);
  static void OnOverflow(pa_stream* stream, void* userdata);

  CPulseServer& m_server;
  pa_stream* m_stream = nullptr;  // main loop's lock
  CStreamWake m_wake;
  uint32_t m_channels = 0;
  // The delivery being handed over (capture thread, main loop's lock).
  const void* m_fragment = nullptr;  // server memory, null for a hole
  uint32_t m_fragmentFrames = 0;     // 0 when nothing is peeked
  uint32_t m_fragmentOffset = 0;     // frames of it already handed over
  int32_t m_copy[kMaxReadFrames * CAudioDevice::kMaxCaptureChannels] = {};
  std::atomic<uint32_t> m_holes{0};
};
