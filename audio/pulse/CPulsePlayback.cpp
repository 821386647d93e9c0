/*
 * Drives one libpulse playback stream for the engine. Open connects through the shared
 * CPulseServer, creates a 16-bit little-endian stream and connects it with a one-second target
 * buffer; the writer then alternates AwaitRoom and Write. Main-loop callbacks only wake the
 * waiting writer or count xruns. Each libpulse call made here runs with the main loop's lock held.
 */
#include "audio/pulse/CPulsePlayback.h"

#include <pulse/stream.h>

#include <chrono>

#include "audio/pulse/CPulseServer.h"

namespace {
constexpr char kStreamName[] = "Measurement signal";

// Multiplying before dividing keeps whole frames: 48000 Hz and 50 ms give 48000 * 50 / 1000 = 2400
// frames, times kFrameBytes.
uint32_t BytesOfMs(uint32_t rate, uint32_t ms) { return rate * ms / 1000 * CPulsePlayback::kFrameBytes; }
}  // namespace

DeviceError CPulsePlayback::Open(const char* sinkName, uint32_t rate) {
  Close();
  const DeviceError connected = m_server.Connect();
  if (connected != DeviceError::None) {
    return connected;
  }
  CPulseServer::Lock lock(m_server);
  const DeviceError created = m_server.CreateStream(
      m_stream, kStreamName, {PA_SAMPLE_S16LE, rate, static_cast<uint8_t>(CAudioDevice::kPlaybackChannels)});
  if (created != DeviceError::None) {
    return created;
  }
  m_starved = false;
  // Registered before the connect, so every event from the first on reaches this object.
  pa_stream_set_write_callback(m_stream, OnWritable, this);
  pa_stream_set_underflow_callback(m_stream, OnUnderflow, this);
  pa_stream_set_overflow_callback(m_stream, OnOverflow, this);
  pa_stream_set_state_callback(m_stream, OnState, this);
  pa_buffer_attr attr = CPulseServer::ServerBufferAttr();
  // Only the target length and the request size are chosen; the other fields stay at the server's
  // choice.
  attr.tlength = BytesOfMs(rate, kTargetMs);
  attr.minreq = BytesOfMs(rate, kRequestMs);
  // A chosen sink is played or nothing (the stream fails when it goes); the
  // default output follows the server's default sink. The whole target stays
  // in the stream's own buffer: a server asked to adjust the latency would
  // count the sink's part of it and hold half as much.
  const pa_stream_flags_t flags = sinkName != nullptr ? PA_STREAM_DONT_MOVE : PA_STREAM_NOFLAGS;
  // AwaitStream drops m_stream on any failure, so a failed Open leaves the object closed.
  return m_server.AwaitStream(m_stream, pa_stream_connect_playback(m_stream, sinkName, &attr, flags, nullptr, nullptr));
}

void CPulsePlayback::OnWritable(pa_stream*, size_t, void* userdata) {
  static_cast<CPulsePlayback*>(userdata)->m_wake.Notify();
}

void CPulsePlayback::OnState(pa_stream*, void* userdata) { static_cast<CPulsePlayback*>(userdata)->m_wake.Notify(); }

void CPulsePlayback::OnUnderflow(pa_stream*, void* userdata) {
  // Running dry at the end of a playback is normal: it counts only once
  // more is played after it (Write).
  static_cast<CPulsePlayback*>(userdata)->m_starved = true;
}

void CPulsePlayback::OnOverflow(pa_stream*, void* userdata) {
  static_cast<CPulsePlayback*>(userdata)->m_xruns.fetch_add(1, std::memory_order_relaxed);
}

DeviceError CPulsePlayback::Room(uint32_t& frames) {
  frames = 0;
  if (m_stream == nullptr) {
    return DeviceError::NotOpen;
  }
  // A stream that left READY is reported through FailStream, which tells a lost server from a lost
  // sink by the context's state.
  if (pa_stream_get_state(m_stream) != PA_STREAM_READY) {
    return m_server.FailStream();
  }
  const size_t bytes = pa_stream_writable_size(m_stream);
  if (bytes == static_cast<size_t>(-1)) {
    return m_server.FailStream();
  }
  frames = static_cast<uint32_t>(bytes / kFrameBytes);
  return DeviceError::None;
}

DeviceError CPulsePlayback::AwaitRoom(uint32_t& frames, uint32_t atLeast, int32_t timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    {
      CPulseServer::Lock lock(m_server);
      const DeviceError error = Room(frames);
      // Zero room never satisfies the wait, even with atLeast 0, so no error with zero frames
      // means the deadline passed.
      if (error != DeviceError::None || (frames > 0 && frames >= atLeast)) {
        return error;
      }
      // Cleared under the main loop's lock after finding too little room: a request that arrives
      // between this look and the wait sets the wake again, so the wait returns at once instead of
      // sleeping through it.
      m_wake.Clear();
    }
    // The deadline is fixed before the loop, so repeated wakes without enough room never extend
    // the total wait.
    if (!m_wake.WaitUntil(deadline)) {
      frames = 0;
      return DeviceError::None;
    }
  }
}

DeviceError CPulsePlayback::Write(const int16_t* frames, uint32_t count) {
  CPulseServer::Lock lock(m_server);
  uint32_t room = 0;
  const DeviceError error = Room(room);
  if (error != DeviceError::None) {
    return error;
  }
  if (count == 0) {
    return DeviceError::None;
  }
  if (pa_stream_write(m_stream, frames, static_cast<size_t>(count) * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
    return m_server.FailFromContext();
  }
  // m_starved is read and cleared under the same lock that OnUnderflow runs under on the main
  // loop's thread.
  if (m_starved) {
    m_starved = false;
    m_xruns.fetch_add(1, std::memory_order_relaxed);
  }
  return DeviceError::None;
}

DeviceError CPulsePlayback::Drop() {
  CPulseServer::Lock lock(m_server);
  uint32_t room = 0;
  const DeviceError error = Room(room);
  if (error != DeviceError::None) {
    return error;
  }
  m_starved = false;
  // A flush that fails or outlasts kRequestTimeoutMs is reported as a stream failure.
  if (!m_server.WaitOperation(pa_stream_flush(m_stream, nullptr, nullptr), CPulseServer::kRequestTimeoutMs)) {
    return m_server.FailStream();
  }
  return DeviceError::None;
}

void CPulsePlayback::Close() {
  CPulseServer::Lock lock(m_server);
  if (m_stream != nullptr) {
    // Cleared first, so no callback runs with a pointer to this object once it is closed or
    // destroyed.
    pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    pa_stream_set_underflow_callback(m_stream, nullptr, nullptr);
    pa_stream_set_overflow_callback(m_stream, nullptr, nullptr);
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
  }
  CPulseServer::DropStream(m_stream);
}
