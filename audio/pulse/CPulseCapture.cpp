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

int32_t CPulseCapture::Open(const char* sourceName, uint32_t rate, uint32_t fragmentFrames)
{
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
    pa_buffer_attr attr = CPulseServer::ServerBufferAttr();
    attr.fragsize = fragmentFrames * kFrameBytes;
    // The measurement must come from the chosen source or not at all: a stream
    // that the server would move elsewhere when the source goes fails instead.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    return m_server.AwaitStream(m_stream, pa_stream_connect_record(m_stream, sourceName, &attr, flags));
}

int32_t CPulseCapture::Start()
{
    return Cork(false);
}

int32_t CPulseCapture::Stop()
{
    return Cork(true);
}

int32_t CPulseCapture::Cork(bool cork)
{
    CPulseServer::Lock lock(m_server);
    if (m_stream == nullptr) {
        return kAudioNotInitialized;
    }
    if (pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        return m_server.FailStream();
    }
    if (!m_server.WaitOperation(pa_stream_cork(m_stream, cork ? 1 : 0, nullptr, nullptr), CPulseServer::kRequestTimeoutMs)) {
        return m_server.FailStream();
    }
    return kAudioOk;
}

bool CPulseCapture::PeekFragment(int32_t& code)
{
    code = kAudioOk;
    if (m_stream == nullptr) {
        code = kAudioNotInitialized;
        return false;
    }
    // A failed stream has already released what it had peeked.
    if (pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        code = m_server.FailStream();
        return false;
    }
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

int32_t CPulseCapture::NextPacket(uint32_t& frames)
{
    frames = 0;
    CPulseServer::Lock lock(m_server);
    int32_t code = kAudioOk;
    if (!PeekFragment(code)) {
        return code;
    }
    const uint32_t left = m_fragmentFrames - m_fragmentOffset;
    frames = left < kMaxPacketFrames ? left : kMaxPacketFrames;
    return kAudioOk;
}

int32_t CPulseCapture::Packet(const int32_t*& data, uint32_t& frames, bool& silent)
{
    data = nullptr;
    frames = 0;
    silent = false;
    CPulseServer::Lock lock(m_server);
    int32_t code = kAudioOk;
    if (!PeekFragment(code)) {
        return code;
    }
    if (m_fragmentFrames == 0) {
        return kAudioUnexpected;
    }
    const uint32_t left = m_fragmentFrames - m_fragmentOffset;
    m_packetFrames = left < kMaxPacketFrames ? left : kMaxPacketFrames;
    frames = m_packetFrames;
    if (m_fragment == nullptr) {
        silent = true;
        return kAudioOk;
    }
    const auto* from = static_cast<const int32_t*>(m_fragment) + static_cast<size_t>(m_fragmentOffset) * kChannels;
    std::memcpy(m_copy, from, static_cast<size_t>(m_packetFrames) * kFrameBytes);
    data = m_copy;
    return kAudioOk;
}

int32_t CPulseCapture::Release()
{
    CPulseServer::Lock lock(m_server);
    if (m_stream == nullptr) {
        return kAudioNotInitialized;
    }
    if (pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        ForgetFragment();
        return m_server.FailStream();
    }
    if (m_fragmentFrames == 0) {
        return kAudioOk;
    }
    m_fragmentOffset += m_packetFrames;
    m_packetFrames = 0;
    if (m_fragmentOffset >= m_fragmentFrames) {
        ForgetFragment();
        if (pa_stream_drop(m_stream) < 0) {
            return m_server.FailStream();
        }
    }
    return kAudioOk;
}

void CPulseCapture::ForgetFragment()
{
    m_fragment = nullptr;
    m_fragmentFrames = 0;
    m_fragmentOffset = 0;
    m_packetFrames = 0;
}

void CPulseCapture::Close()
{
    CPulseServer::Lock lock(m_server);
    CPulseServer::DropStream(m_stream);
    ForgetFragment();
}
