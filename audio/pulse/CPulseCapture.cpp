/*
 * Opens a corked record stream of signed 32-bit little-endian frames on one named source and hands
 * its deliveries to the capture thread in copied pieces. Open connects, creates the stream under
 * the main loop's lock, installs the callbacks and connects with a fragment size of kFragmentMs;
 * Start and Stop uncork and cork it. Read asks Peek for the next delivery, copies up to
 * kMaxReadFrames frames from the current offset, and drops the delivery once all of it is handed
 * over; when nothing waits it sleeps on the wake until its deadline. The callbacks only wake the
 * reader or count holes.
 */
#include "audio/pulse/CPulseCapture.h"

#include <pulse/stream.h>

#include <chrono>
#include <cstring>

#include "audio/pulse/CPulseServer.h"

namespace {
constexpr char kStreamName[] = "Measurement input";
}

DeviceError CPulseCapture::Open(const char* sourceName, uint32_t rate, uint32_t channels) {
  // Reopening starts from no stream and no peeked delivery.
  Close();
  if (channels < 1 || channels > CAudioDevice::kMaxCaptureChannels) {
    return DeviceError::FormatRefused;
  }
  const DeviceError connected = m_server.Connect();
  if (connected != DeviceError::None) {
    return connected;
  }
  CPulseServer::Lock lock(m_server);
  const DeviceError created =
      m_server.CreateStream(m_stream, kStreamName, {PA_SAMPLE_S32LE, rate, static_cast<uint8_t>(channels)});
  if (created != DeviceError::None) {
    return created;
  }
  m_channels = channels;
  pa_stream_set_read_callback(m_stream, OnReadable, this);
  pa_stream_set_state_callback(m_stream, OnState, this);
  pa_stream_set_overflow_callback(m_stream, OnOverflow, this);
  pa_buffer_attr attr = CPulseServer::ServerBufferAttr();
  // Bytes per delivery: at 48000 Hz and 2 channels, 48000 · 50 / 1000 = 2400 frames, times 2
  // channels times 4 bytes = 19200 bytes.
  attr.fragsize = rate * kFragmentMs / 1000 * channels * static_cast<uint32_t>(sizeof(int32_t));
  // The measurement must come from the chosen source or not at all: a stream
  // that the server would move elsewhere when the source goes fails instead.
  const auto flags =
      static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
  // PA_STREAM_START_CORKED keeps the server from delivering anything until Start uncorks the
  // stream.
  return m_server.AwaitStream(m_stream, pa_stream_connect_record(m_stream, sourceName, &attr, flags));
}

DeviceError CPulseCapture::Start() { return Cork(false); }

DeviceError CPulseCapture::Stop() { return Cork(true); }

// A stream that is no longer ready, or a cork request that does not finish within
// kRequestTimeoutMs, is reported through FailStream.
DeviceError CPulseCapture::Cork(bool cork) {
  CPulseServer::Lock lock(m_server);
  if (m_stream == nullptr) {
    return DeviceError::NotOpen;
  }
  if (pa_stream_get_state(m_stream) != PA_STREAM_READY) {
    return m_server.FailStream();
  }
  if (!m_server.WaitOperation(pa_stream_cork(m_stream, cork ? 1 : 0, nullptr, nullptr),
                              CPulseServer::kRequestTimeoutMs)) {
    return m_server.FailStream();
  }
  return DeviceError::None;
}

// The reader rechecks the stream's state in Peek, so waking it on a state change lets a failed
// stream end its wait with an error.
void CPulseCapture::OnReadable(pa_stream*, size_t, void* userdata) {
  static_cast<CPulseCapture*>(userdata)->m_wake.Notify();
}

void CPulseCapture::OnState(pa_stream*, void* userdata) { static_cast<CPulseCapture*>(userdata)->m_wake.Notify(); }

void CPulseCapture::OnOverflow(pa_stream*, void* userdata) {
  // An overflow is counted with the holes; the counter is only read, so relaxed order is enough.
  static_cast<CPulseCapture*>(userdata)->m_holes.fetch_add(1, std::memory_order_relaxed);
}

// Called with the lock held. Loops until it holds a delivery of at least one frame or the server
// has none; with 2 channels a delivery of 4 bytes gives 0 frames, is dropped, and the next one is
// peeked.
DeviceError CPulseCapture::Peek(uint32_t& frames) {
  frames = 0;
  if (m_stream == nullptr) {
    return DeviceError::NotOpen;
  }
  if (pa_stream_get_state(m_stream) != PA_STREAM_READY) {
    return m_server.FailStream();
  }
  const uint32_t frameBytes = m_channels * static_cast<uint32_t>(sizeof(int32_t));
  // A delivery already held is resumed from m_fragmentOffset, not peeked again.
  while (m_fragmentFrames == 0) {
    size_t bytes = 0;
    if (pa_stream_peek(m_stream, &m_fragment, &bytes) < 0) {
      return m_server.FailStream();
    }
    if (bytes == 0) {
      return DeviceError::None;  // nothing waiting
    }
    m_fragmentFrames = static_cast<uint32_t>(bytes / frameBytes);
    m_fragmentOffset = 0;
    if (m_fragmentFrames == 0) {
      pa_stream_drop(m_stream);  // less than a frame: nothing to deliver
    } else if (m_fragment == nullptr) {
      // A null fragment with a nonzero size is a hole; it is counted once here and then handed
      // over as frames with null data.
      m_holes.fetch_add(1, std::memory_order_relaxed);
    }
  }
  frames = m_fragmentFrames - m_fragmentOffset;
  return DeviceError::None;
}

DeviceError CPulseCapture::Read(const int32_t*& data, uint32_t& frames, int32_t timeoutMs) {
  data = nullptr;
  frames = 0;
  // The deadline is fixed once, so repeated wakeups do not lengthen the total wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    {
      CPulseServer::Lock lock(m_server);
      uint32_t waiting = 0;
      const DeviceError error = Peek(waiting);
      if (error != DeviceError::None) {
        return error;
      }
      if (waiting > 0) {
        // Copied: the server's memory may go with the connection.
        frames = waiting < kMaxReadFrames ? waiting : kMaxReadFrames;
        if (m_fragment != nullptr) {
          std::memcpy(m_copy,
                      static_cast<const int32_t*>(m_fragment) + static_cast<size_t>(m_fragmentOffset) * m_channels,
                      static_cast<size_t>(frames) * m_channels * sizeof(int32_t));
          data = m_copy;
        }
        m_fragmentOffset += frames;
        if (m_fragmentOffset >= m_fragmentFrames) {
          m_fragment = nullptr;
          m_fragmentFrames = 0;
          m_fragmentOffset = 0;
          // The delivery is dropped only after its last piece, since m_fragment points into the
          // server's memory until then.
          if (pa_stream_drop(m_stream) < 0) {
            return m_server.FailStream();
          }
        }
        return DeviceError::None;
      }
      // Cleared while still locked: callbacks run under the same lock, so a notice that arrives
      // after the peek is kept and the wait below does not miss it.
      m_wake.Clear();
    }
    if (!m_wake.WaitUntil(deadline)) {
      // A timeout is not an error: the caller gets null data and 0 frames.
      return DeviceError::None;
    }
  }
}

void CPulseCapture::Close() {
  CPulseServer::Lock lock(m_server);
  if (m_stream != nullptr) {
    // The callbacks are detached first, so the main loop no longer reaches this object once the
    // stream is dropped.
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_overflow_callback(m_stream, nullptr, nullptr);
  }
  CPulseServer::DropStream(m_stream);
  // The peeked delivery belonged to the stream just dropped, so its position is forgotten.
  m_fragment = nullptr;
  m_fragmentFrames = 0;
  m_fragmentOffset = 0;
}
