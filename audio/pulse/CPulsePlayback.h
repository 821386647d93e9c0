#pragma once
// The playback stream of one sink, fed from the engine's output buffers: each
// queued buffer is handed to the server as soon as it has room for it and is
// reported done once the server has taken all of it, so buffers complete at the
// pace the sink plays. Buffers are written on the playback thread, the stream is
// opened, reset and closed on the user-interface thread, and the server's
// requests arrive on the main loop's thread; the queue is kept under the main
// loop's lock.

#include "audio/CAudioDevice.h"

#include <atomic>
#include <cstdint>

class CPulseServer;
struct pa_stream;

class CPulsePlayback {
 public:
  explicit CPulsePlayback(CPulseServer& server) : m_server(server) {}
  ~CPulsePlayback();
  CPulsePlayback(const CPulsePlayback&) = delete;
  CPulsePlayback& operator=(const CPulsePlayback&) = delete;

  // Opens a 16-bit stereo stream on sink `sinkName` (null: the server's default
  // sink, followed when it changes). Returns a result code (kAudio...).
  int32_t Open(const char* sinkName, uint32_t rate, WaveOutCallback callback, void* context);
  // The wave-output calls; they return wave-output codes (kWave...).
  int32_t Prepare(CWaveHeader& header);
  int32_t Unprepare(CWaveHeader& header);
  int32_t Write(CWaveHeader& header);
  int32_t Reset();
  int32_t Close();
  // Times the server ran out of data to play in the middle of a playback,
  // or had more than it could hold; safe from any thread.
  uint32_t Xruns() const { return m_xruns.load(std::memory_order_relaxed); }

  static constexpr uint8_t kChannels = 2;
  static constexpr uint32_t kFrameBytes = kChannels * sizeof(int16_t);
  // What the server holds ahead of the sink: 341 ms at 48000 Hz, as much
  // as the engine's own 128 buffers, so that a busy machine does not starve
  // the sink between two of the server's requests.
  static constexpr uint32_t kServerBufferBytes = 65536;
  static constexpr int kMaxQueued = 256;

 private:
  struct Entry {
    CWaveHeader* m_header;
    const uint8_t* m_data;
    uint32_t m_length;
    uint32_t m_written;
  };

  static void OnWritable(pa_stream* stream, size_t bytes, void* userdata);
  static void OnUnderflow(pa_stream* stream, void* userdata);
  static void OnOverflow(pa_stream* stream, void* userdata);
  void ForgetCallbacks();  // locked, with a stream
  // Hands queued buffers to the server while it has room (locked).
  void Feed();
  void Complete(CWaveHeader& header);
  void Drop(int index);
  void ReturnAll();

  CPulseServer& m_server;
  pa_stream* m_stream = nullptr;
  WaveOutCallback m_callback = nullptr;
  void* m_context = nullptr;
  Entry m_queue[kMaxQueued] = {};
  int m_first = 0;
  int m_count = 0;
  std::atomic<uint32_t> m_xruns{0};
  bool m_starved = false;  // ran dry; a dropout if more is played (locked)
};
