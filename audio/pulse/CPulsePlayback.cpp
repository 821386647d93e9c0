#include "audio/pulse/CPulsePlayback.h"

#include "audio/pulse/CPulseError.h"
#include "audio/pulse/CPulseServer.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>

namespace {
constexpr char kStreamName[] = "Measurement signal";
}

CPulsePlayback::~CPulsePlayback() {
  CPulseServer::Lock lock(m_server);
  ReturnAll();
  if (m_stream != nullptr) {
    ForgetCallbacks();
    CPulseServer::DropStream(m_stream);
  }
}

int32_t CPulsePlayback::Open(const char* sinkName, uint32_t rate, WaveOutCallback callback, void* context) {
  const int32_t connected = m_server.Connect();
  if (connected != kAudioOk) {
    return connected;
  }
  {
    CPulseServer::Lock lock(m_server);
    if (m_stream != nullptr) {
      return kAudioDeviceInUse;
    }
    const int32_t created = m_server.CreateStream(m_stream, kStreamName, {PA_SAMPLE_S16LE, rate, kChannels});
    if (created != kAudioOk) {
      return created;
    }
    m_callback = callback;
    m_context = context;
    m_first = 0;
    m_count = 0;
    m_starved = false;
    pa_stream_set_write_callback(m_stream, OnWritable, this);
    pa_stream_set_underflow_callback(m_stream, OnUnderflow, this);
    pa_stream_set_overflow_callback(m_stream, OnOverflow, this);
    pa_buffer_attr attr = CPulseServer::ServerBufferAttr();
    attr.tlength = kServerBufferBytes;
    // A chosen sink is played or nothing; the default output follows the
    // server's default sink.
    const pa_stream_flags_t flags = sinkName != nullptr ? PA_STREAM_DONT_MOVE : PA_STREAM_NOFLAGS;
    const int32_t code =
        m_server.AwaitStream(m_stream, pa_stream_connect_playback(m_stream, sinkName, &attr, flags, nullptr, nullptr));
    if (code != kAudioOk) {
      return code;
    }
  }
  if (m_callback != nullptr) {
    m_callback(m_context, EWaveMessage::Open, nullptr);
  }
  return kAudioOk;
}

void CPulsePlayback::ForgetCallbacks() {
  pa_stream_set_write_callback(m_stream, nullptr, nullptr);
  pa_stream_set_underflow_callback(m_stream, nullptr, nullptr);
  pa_stream_set_overflow_callback(m_stream, nullptr, nullptr);
}

int32_t CPulsePlayback::Prepare(CWaveHeader& header) {
  CPulseServer::Lock lock(m_server);
  // A header prepared again is abandoned by its owner (the playback starting
  // over): forget where it was queued.
  for (int i = 0; i < m_count; ++i) {
    if (m_queue[(m_first + i) % kMaxQueued].m_header == &header) {
      Drop(i);
      --i;
    }
  }
  header.m_flags.fetch_and(~kHeaderInQueue);
  header.m_flags.fetch_or(kHeaderPrepared);
  return kWaveOk;
}

int32_t CPulsePlayback::Unprepare(CWaveHeader& header) {
  CPulseServer::Lock lock(m_server);
  if ((header.m_flags.load() & kHeaderInQueue) != 0) {
    return kWaveStillPlaying;
  }
  header.m_flags.fetch_and(~kHeaderPrepared);
  return kWaveOk;
}

int32_t CPulsePlayback::Write(CWaveHeader& header) {
  CPulseServer::Lock lock(m_server);
  if (m_stream == nullptr) {
    return kWaveInvalidHandle;
  }
  if ((header.m_flags.load() & kHeaderPrepared) == 0 || header.m_data == nullptr) {
    return kWaveError;
  }
  if ((header.m_flags.load() & kHeaderInQueue) != 0) {
    return kWaveStillPlaying;
  }
  if (pa_stream_get_state(m_stream) != PA_STREAM_READY) {
    return PulseWaveCode(m_server.FailStream());
  }
  if (m_count == kMaxQueued) {
    return kWaveNoMemory;
  }
  header.m_flags.fetch_and(~kHeaderDone);
  header.m_flags.fetch_or(kHeaderInQueue);
  m_queue[(m_first + m_count) % kMaxQueued] = Entry{&header, header.m_data, header.m_length, 0};
  ++m_count;
  Feed();
  return kWaveOk;
}

void CPulsePlayback::OnWritable(pa_stream*, size_t, void* userdata) { static_cast<CPulsePlayback*>(userdata)->Feed(); }

void CPulsePlayback::OnUnderflow(pa_stream*, void* userdata) {
  // Running dry at the end of a playback is normal: it counts only once
  // more is played after it (Feed).
  static_cast<CPulsePlayback*>(userdata)->m_starved = true;
}

void CPulsePlayback::OnOverflow(pa_stream*, void* userdata) {
  static_cast<CPulsePlayback*>(userdata)->m_xruns.fetch_add(1, std::memory_order_relaxed);
}

void CPulsePlayback::Feed() {
  while (m_count > 0 && m_stream != nullptr && pa_stream_get_state(m_stream) == PA_STREAM_READY) {
    const size_t room = pa_stream_writable_size(m_stream);
    if (room == static_cast<size_t>(-1) || room < kFrameBytes) {
      return;
    }
    Entry& entry = m_queue[m_first];
    size_t bytes = entry.m_length - entry.m_written;
    if (bytes > room) {
      bytes = room - room % kFrameBytes;
    }
    if (bytes > 0 &&
        pa_stream_write(m_stream, entry.m_data + entry.m_written, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
      return;
    }
    if (bytes > 0 && m_starved) {
      m_starved = false;
      m_xruns.fetch_add(1, std::memory_order_relaxed);
    }
    entry.m_written += static_cast<uint32_t>(bytes);
    if (entry.m_written < entry.m_length) {
      return;
    }
    CWaveHeader& header = *entry.m_header;
    m_first = (m_first + 1) % kMaxQueued;
    --m_count;
    Complete(header);
  }
}

void CPulsePlayback::Complete(CWaveHeader& header) {
  header.m_flags.fetch_and(~kHeaderInQueue);
  header.m_flags.fetch_or(kHeaderDone);
  if (m_callback != nullptr) {
    m_callback(m_context, EWaveMessage::Done, &header);
  }
}

void CPulsePlayback::Drop(int index) {
  for (int i = index; i + 1 < m_count; ++i) {
    m_queue[(m_first + i) % kMaxQueued] = m_queue[(m_first + i + 1) % kMaxQueued];
  }
  --m_count;
}

void CPulsePlayback::ReturnAll() {
  while (m_count > 0) {
    CWaveHeader& header = *m_queue[m_first].m_header;
    m_first = (m_first + 1) % kMaxQueued;
    --m_count;
    Complete(header);
  }
  m_first = 0;
}

int32_t CPulsePlayback::Reset() {
  CPulseServer::Lock lock(m_server);
  if (m_stream == nullptr) {
    return kWaveInvalidHandle;
  }
  ReturnAll();
  m_starved = false;
  if (pa_stream_get_state(m_stream) != PA_STREAM_READY) {
    return PulseWaveCode(m_server.FailStream());
  }
  if (!m_server.WaitOperation(pa_stream_flush(m_stream, nullptr, nullptr), CPulseServer::kRequestTimeoutMs)) {
    return PulseWaveCode(m_server.FailStream());
  }
  return kWaveOk;
}

int32_t CPulsePlayback::Close() {
  {
    CPulseServer::Lock lock(m_server);
    if (m_stream == nullptr) {
      return kWaveInvalidHandle;
    }
    if (m_count > 0) {
      return kWaveStillPlaying;
    }
    ForgetCallbacks();
    CPulseServer::DropStream(m_stream);
  }
  if (m_callback != nullptr) {
    m_callback(m_context, EWaveMessage::Close, nullptr);
  }
  return kWaveOk;
}
