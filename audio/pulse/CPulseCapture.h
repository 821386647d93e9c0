#pragma once
// The record stream of one source: signed 32-bit stereo frames, read packet by
// packet, with holes the server reports delivered as silence.
// Opened and closed on the user-interface thread, read on the capture thread.
// Asking for the next packet waits a little for a fragment's worth of frames
// (all that is there makes one packet), so that the capture thread wakes once
// per fragment rather than once per millisecond or per server chunk.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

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
  // Frames of the next packet, kept until Release; 0 when none has come
  // within kPacketWait.
  int32_t NextPacket(uint32_t& frames);
  // The packet found by NextPacket, copied into a buffer of this object (the
  // server's memory may go away with the connection); data is null and silent
  // true for a hole. Valid until Release.
  int32_t Packet(const int32_t*& data, uint32_t& frames, bool& silent);
  int32_t Release();
  void Close();
  // Holes the server has reported in the capture since the stream was
  // created (lost data, delivered as silence); safe from any thread.
  uint32_t Holes() const { return m_holes.load(std::memory_order_relaxed); }

  static constexpr uint8_t kChannels = 2;
  static constexpr uint32_t kFrameBytes = kChannels * sizeof(int32_t);
  // Longer server fragments are handed over in packets of this size.
  static constexpr uint32_t kMaxPacketFrames = 4096;
  static constexpr std::chrono::milliseconds kPacketWait{20};

 private:
  int32_t Cork(bool cork);
  // Locked: false, with `code` set, when the stream cannot be read.
  bool Usable(int32_t& code);
  // Locked: makes sure a fragment is peeked; false on failure with `code` set.
  bool PeekFragment(int32_t& code);
  // Locked: frames waiting to be read, at most one packet's worth.
  int32_t Waiting(uint32_t& frames);
  void ForgetFragment();
  // On the main loop's thread: data came, or the stream ended.
  static void OnReadable(pa_stream* stream, size_t bytes, void* userdata);
  static void OnState(pa_stream* stream, void* userdata);
  void Wake(std::atomic<bool>& flag);

  CPulseServer& m_server;
  pa_stream* m_stream = nullptr;
  const void* m_fragment = nullptr;  // peeked server memory, null for a hole
  uint32_t m_fragmentFrames = 0;     // 0 when nothing is peeked
  uint32_t m_fragmentOffset = 0;     // frames of it already handed over
  uint32_t m_packetFrames = 0;       // frames of the packet counted or handed over
  uint32_t m_wakeBytes = 0;          // what makes a packet worth waking for
  int32_t m_copy[kMaxPacketFrames * kChannels] = {};
  // What the capture thread waits for between packets.
  std::mutex m_waitLock;
  std::condition_variable m_wake;
  std::atomic<bool> m_readable{false};
  std::atomic<bool> m_ended{false};
  std::atomic<uint32_t> m_holes{0};
};
