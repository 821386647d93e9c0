#pragma once
// The sound system as the engine sees it, in a sound server's terms: the
// device lists and the volume, one playback stream the engine writes whenever
// the server has room (as much as the server asks for), and one capture
// stream it reads as the server delivers. Running dry and overflowing are
// reported by the server and counted. Every platform layer (the simulated
// loopback pair, PulseAudio and PipeWire through libpulse) implements exactly
// this, so the engine's threads run unchanged over any of them.
//
// Threads: the controlling thread lists, opens, starts, stops and closes; the
// playback thread waits for room and writes; the capture thread reads.
// Implementations must accept these calls concurrently from those threads.

#include <cstddef>
#include <cstdint>
#include <string>

// What went wrong in the device layer; CDeviceResult holds its words.
enum class DeviceError : int32_t {
  None = 0,
  ServerUnreachable,  // no sound server answers
  ServerStopped,      // the connection to the sound server ended
  DeviceGone,         // the device was removed while in use
  NoSuchDevice,       // the device is not (or no longer) in the server's lists
  DeviceBusy,         // another program holds the device
  FormatRefused,      // the device does not take the engine's samples
  NotOpen,            // the stream is not open
  ListChanged,        // the device lists changed since they were read
  NoThread,           // the system refused a thread
  Failed,             // anything else the server refused
};

constexpr int32_t kDefaultOutput = -1;  // the system's default output

class CAudioDevice {
 public:
  // Playback frames: interleaved signed 16-bit stereo.
  static constexpr uint32_t kPlaybackChannels = 2;
  // Capture frames: interleaved signed 32-bit samples, 1 or 2 channels.
  static constexpr uint32_t kMaxCaptureChannels = 2;

  virtual ~CAudioDevice() = default;

  // ---- lists and volume (controlling thread) ----------------------------
  // The inputs, in a stable order.
  virtual DeviceError InputCount(uint32_t& count) = 0;
  // Display name of input `index` (UTF-8, NUL-terminated, cut to size - 1),
  // read from the server as it is now.
  virtual DeviceError InputName(uint32_t index, char* name, size_t size) = 0;
  // The outputs, without the default-output entry.
  virtual int32_t OutputCount() = 0;
  // Display name of output `device` (cut to size - 1).
  virtual DeviceError OutputName(int32_t device, char* name, size_t size) = 0;
  // Master volume, scalar 0..1, of output `device` (kDefaultOutput: the default).
  virtual DeviceError SetVolume(int32_t device, float level) = 0;
  virtual DeviceError GetVolume(int32_t device, float& level) = 0;

  // ---- playback ------------------------------------------------------------
  // Controlling thread: opens a stream on output `device` (or kDefaultOutput)
  // at `rate`; it plays from the first write on.
  virtual DeviceError OpenPlayback(int32_t device, uint32_t rate) = 0;
  // Playback thread: waits at most `timeoutMs` for the server to want at
  // least `atLeast` frames; `frames` is how much it takes now (0 when the time
  // ran out). A writer that writes whole blocks asks for one block, so that a
  // remainder smaller than a block never wakes it over and over.
  virtual DeviceError AwaitPlaybackRoom(uint32_t& frames, uint32_t atLeast, int32_t timeoutMs) = 0;
  // Playback thread: queues `count` frames (at most the room last reported)
  // after those written before.
  virtual DeviceError WritePlayback(const int16_t* frames, uint32_t count) = 0;
  // Controlling thread: drops what is queued and not yet played.
  virtual DeviceError DropPlayback() = 0;
  // Controlling thread: ends the stream; harmless when none is open.
  virtual void ClosePlayback() = 0;

  // ---- capture -----------------------------------------------------------
  // Controlling thread: opens input `index` at `rate` with `channels`
  // (1 or 2), stopped.
  virtual DeviceError OpenCapture(uint32_t index, uint32_t rate, uint32_t channels) = 0;
  virtual DeviceError StartCapture() = 0;
  virtual DeviceError StopCapture() = 0;
  // Capture thread: waits at most `timeoutMs` for what the server has
  // delivered and hands over one piece of it, as large as the server made it:
  // `frames` frames of the channels asked for (0 when the time ran out), or
  // data null for a hole the server reported (lost frames, taken as
  // silence). Valid until the next read or the close.
  virtual DeviceError ReadCapture(const int32_t*& data, uint32_t& frames, int32_t timeoutMs) = 0;
  // Controlling thread: ends the stream; harmless when none is open.
  virtual void CloseCapture() = 0;

  // A report for people on the sound server and its devices (name, version,
  // sample formats, defaults); false when the device layer has none.
  virtual bool DescribeDevices(std::string& text) {
    (void)text;
    return false;
  }

  // Running total of the dropouts the server itself has reported (playback
  // run dry in the middle of a sweep, capture overflows and holes); any thread.
  virtual uint32_t DropoutReports() const { return 0; }

  // The sound server's own explanation of the last failure (its message, as
  // libpulse words it), "" when there is none; any thread.
  virtual std::string ServerMessage() const { return ""; }
};
