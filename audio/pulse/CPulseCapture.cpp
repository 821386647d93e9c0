#include "audio/pulse/CPulseCapture.h"

#include "audio/CAudioDevice.h"
#include "audio/pulse/CPulseError.h"
#include "audio/pulse/CPulseServer.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>

#include <cstring>

namespace {
constexpr char kStreamName[] = "Measurement input";
}

int32_t CPulseCapture::Open(const char* sourceName, uint32_t rate, uint32_t fragmentFrames) {
  Close();
  const int32_t connected = m_server.Connect();
  if (connected != kAudioOk) {
    return connected;
  }
  CPulseServer::Lock lock(m_server);
  const int32_t created = m_server.CreateStream(m_stream, kStreamName, {PA_SAMPLE_S32LE, rate, kChannels});
  if (created != kAudioOk) {
    return created;
  }
  m_readable.store(false);
  m_ended.store(false);
  m_wakeBytes = fragmentFrames * kFrameBytes;
  pa_stream_set_read_callback(m_stream, OnReadable, this);
  pa_stream_set_state_callback(m_stream, OnState, this);
  pa_buffer_attr attr = CPulseServer::ServerBufferAttr();
  attr.fragsize = fragmentFrames * kFrameBytes;
  // The measurement must come from the chosen source or not at all: a stream
  // that the server would move elsewhere when the source goes fails instead.
  const auto flags =
      static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
  return m_server.AwaitStream(m_stream, pa_stream_connect_record(m_stream, sourceName, &attr, flags));
}

int32_t CPulseCapture::Start() { return Cork(false); }

int32_t CPulseCapture::Stop() { return Cork(true); }

int32_t CPulseCapture::Cork(bool cork) {
  CPulseServer::Lock lock(m_server);
  if (m_stream == nullptr) {
    return kAudioNotInitialized;
  }
  if (pa_stream_get_state(m_stream) != PA_STREAM_READY) {
    return m_server.FailStream();
  }
  if (!m_server.WaitOperation(pa_stream_cork(m_stream, cork ? 1 : 0, nullptr, nullptr),
                              CPulseServer::kRequestTimeoutMs)) {
    return m_server.FailStream();
  }
  return kAudioOk;
}

bool CPulseCapture::PeekFragment(int32_t& code) {
  code = kAudioOk;
  if (m_fragmentFrames == 0) {
    size_t bytes = 0;
    if (pa_stream_peek(m_stream, &m_fragment, &bytes) < 0) {
      code = m_server.FailStream();
      return false;
    }
    m_fragmentFrames = static_cast<uint32_t>(bytes / kFrameBytes);
    m_fragmentOffset = 0;
    if (m_fragmentFrames == 0 && bytes > 0) {
      pa_stream_drop(m_stream);  // less than a frame: nothing to deliver
    }
  }
  return true;
}

void CPulseCapture::OnReadable(pa_stream*, size_t bytes, void* userdata) {
  auto* self = static_cast<CPulseCapture*>(userdata);
  if (bytes >= self->m_wakeBytes) {
    self->Wake(self->m_readable);
  }
}

void CPulseCapture::OnState(pa_stream* stream, void* userdata) {
  if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
    auto* self = static_cast<CPulseCapture*>(userdata);
    self->Wake(self->m_ended);
  }
}

void CPulseCapture::Wake(std::atomic<bool>& flag) {
  {
    std::lock_guard<std::mutex> guard(m_waitLock);
    flag.store(true);
  }
  m_wake.notify_one();
}

int32_t CPulseCapture::Waiting(uint32_t& frames) {
  frames = 0;
  const size_t bytes = pa_stream_readable_size(m_stream);
  if (bytes == static_cast<size_t>(-1)) {
    return m_server.FailStream();
  }
  // The fragment being read is still counted by the server.
  const auto waiting = static_cast<uint32_t>(bytes / kFrameBytes) - m_fragmentOffset;
  frames = waiting < kMaxPacketFrames ? waiting : kMaxPacketFrames;
  return kAudioOk;
}

int32_t CPulseCapture::NextPacket(uint32_t& frames) {
  frames = 0;
  // Only this thread reads, so a packet already counted is still there.
  if (m_packetFrames == 0) {
    std::unique_lock<std::mutex> wait(m_waitLock);
    m_wake.wait_for(wait, kPacketWait, [this] { return m_readable.load() || m_ended.load(); });
  }
  CPulseServer::Lock lock(m_server);
  int32_t code = kAudioOk;
  if (!Usable(code)) {
    return code;
  }
  if (m_packetFrames == 0) {
    m_readable.store(false);  // the read callback sets it again
    code = Waiting(m_packetFrames);
  }
  frames = m_packetFrames;
  return code;
}

int32_t CPulseCapture::Packet(const int32_t*& data, uint32_t& frames, bool& silent) {
  data = nullptr;
  frames = 0;
  silent = false;
  CPulseServer::Lock lock(m_server);
  int32_t code = kAudioOk;
  if (!Usable(code)) {
    return code;
  }
  if (m_packetFrames == 0) {
    return kAudioUnexpected;
  }
  // Gather the packet from as many server fragments as it spans; holes the
  // server reports become zeros.
  uint32_t copied = 0;
  uint32_t holes = 0;
  while (copied < m_packetFrames && PeekFragment(code) && m_fragmentFrames > 0) {
    const uint32_t left = m_fragmentFrames - m_fragmentOffset;
    const uint32_t n = left < m_packetFrames - copied ? left : m_packetFrames - copied;
    int32_t* to = m_copy + static_cast<size_t>(copied) * kChannels;
    if (m_fragment == nullptr) {
      std::memset(to, 0, static_cast<size_t>(n) * kFrameBytes);
      if (m_fragmentOffset == 0) {
        m_holes.fetch_add(1, std::memory_order_relaxed);
      }
      holes += n;
    } else {
      std::memcpy(to, static_cast<const int32_t*>(m_fragment) + static_cast<size_t>(m_fragmentOffset) * kChannels,
                  static_cast<size_t>(n) * kFrameBytes);
    }
    copied += n;
    m_fragmentOffset += n;
    if (m_fragmentOffset >= m_fragmentFrames) {
      ForgetFragment();
      if (pa_stream_drop(m_stream) < 0) {
        return m_server.FailStream();
      }
    }
  }
  if (code != kAudioOk) {
    return code;
  }
  m_packetFrames = copied;
  frames = copied;
  silent = copied > 0 && holes == copied;
  data = silent ? nullptr : m_copy;
  return kAudioOk;
}

int32_t CPulseCapture::Release() {
  CPulseServer::Lock lock(m_server);
  int32_t code = kAudioOk;
  m_packetFrames = 0;
  if (!Usable(code)) {
    ForgetFragment();
    return code;
  }
  // What came meanwhile is read without waiting once it makes a packet.
  uint32_t waiting = 0;
  code = Waiting(waiting);
  if (waiting * kFrameBytes >= m_wakeBytes) {
    m_readable.store(true);
  }
  return code;
}

bool CPulseCapture::Usable(int32_t& code) {
  code = kAudioOk;
  if (m_stream == nullptr) {
    code = kAudioNotInitialized;
    return false;
  }
  // A failed stream has already released what it had peeked. (m_ended is
  // set on the main loop's thread, under the lock held here.)
  if (m_ended.load()) {
    code = m_server.FailStream();
    return false;
  }
  return true;
}

void CPulseCapture::ForgetFragment() {
  m_fragment = nullptr;
  m_fragmentFrames = 0;
  m_fragmentOffset = 0;
}

void CPulseCapture::Close() {
  CPulseServer::Lock lock(m_server);
  if (m_stream != nullptr) {
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
  }
  CPulseServer::DropStream(m_stream);
  ForgetFragment();
  m_packetFrames = 0;
}
