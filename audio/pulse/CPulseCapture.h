#pragma once
// The record stream of one source: signed 32-bit stereo frames, read packet by
// packet (one server fragment each), with holes reported as silent packets.
// Opened and closed on the user-interface thread, read on the capture thread.

#include <cstdint>

class CPulseServer;
struct pa_stream;

class CPulseCapture {
public:
    explicit CPulseCapture(CPulseServer& server) : m_server(server) {}
    ~CPulseCapture() { Close(); }
    CPulseCapture(const CPulseCapture&) = delete;
    CPulseCapture& operator=(const CPulseCapture&) = delete;

    // Creates the stream on source `sourceName` at `rate`, corked, with reads of
    // about `fragmentFrames` frames.
    int32_t Open(const char* sourceName, uint32_t rate, uint32_t fragmentFrames);
    int32_t Start();
    int32_t Stop();
    // Frames of the next packet (0 when none yet), kept until Release.
    int32_t NextPacket(uint32_t& frames);
    // The packet found by NextPacket, copied into a buffer of this object (the
    // server's memory may go away with the connection); data is null and silent
    // true for a hole. Valid until Release.
    int32_t Packet(const int32_t*& data, uint32_t& frames, bool& silent);
    int32_t Release();
    void Close();

    static constexpr uint8_t kChannels = 2;
    static constexpr uint32_t kFrameBytes = kChannels * sizeof(int32_t);
    // Longer server fragments are handed over in packets of this size.
    static constexpr uint32_t kMaxPacketFrames = 4096;

private:
    int32_t Cork(bool cork);
    // Makes sure a fragment is peeked (locked); false on failure with `code` set.
    bool PeekFragment(int32_t& code);
    void ForgetFragment();

    CPulseServer& m_server;
    pa_stream* m_stream = nullptr;
    const void* m_fragment = nullptr;   // peeked server memory, null for a hole
    uint32_t m_fragmentFrames = 0;      // 0 when nothing is peeked
    uint32_t m_fragmentOffset = 0;      // frames of it already handed over
    uint32_t m_packetFrames = 0;        // frames of the packet handed over
    int32_t m_copy[kMaxPacketFrames * kChannels] = {};
};
