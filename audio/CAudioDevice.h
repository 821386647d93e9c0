#pragma once
// The sound system as the engine sees it: one wave-output queue, one capture
// stream read packet by packet, the endpoint lists and the master volume.
// Every platform layer (the simulated loopback pair, PulseAudio) implements
// exactly this, so the engine's threads run unchanged over any of them.
//
// Threads: the user-interface thread opens, resets and closes; the playback
// thread prepares and writes output buffers; the capture thread reads packets.
// Implementations must accept these calls concurrently from those threads.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// Wave-output result codes (0 is success).
constexpr int32_t kWaveOk = 0;
constexpr int32_t kWaveBadDeviceId = 2;
constexpr int32_t kWaveAllocated = 4;
constexpr int32_t kWaveInvalidHandle = 5;
constexpr int32_t kWaveNoDriver = 6;
constexpr int32_t kWaveNoMemory = 7;
constexpr int32_t kWaveBadFormat = 32;
constexpr int32_t kWaveStillPlaying = 33;
constexpr int32_t kWaveSync = 35;

// Capture and catalogue result codes: 32-bit codes, 0 success, negative failure.
constexpr int32_t kAudioOk = 0;
constexpr int32_t kAudioUnexpected = static_cast<int32_t>(0x8000FFFFu);
constexpr int32_t kAudioInvalidArg = static_cast<int32_t>(0x80070057u);
constexpr int32_t kAudioNotInitialized = static_cast<int32_t>(0x88890001u);
constexpr int32_t kAudioDeviceInvalidated = static_cast<int32_t>(0x88890004u);
constexpr int32_t kAudioUnsupportedFormat = static_cast<int32_t>(0x88890008u);
constexpr int32_t kAudioDeviceInUse = static_cast<int32_t>(0x8889000Au);
constexpr int32_t kAudioServiceNotRunning = static_cast<int32_t>(0x88890010u);

// Flag of a capture packet that is to be taken as silence.
constexpr uint32_t kPacketSilent = 2;

// Stream format record.
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
struct CAudioFormat {
  uint16_t m_tag = 0;
  uint16_t m_channels = 0;
  uint32_t m_rate = 0;
  uint32_t m_bytesPerSecond = 0;
  uint16_t m_blockAlign = 0;
  uint16_t m_bits = 0;
  uint16_t m_extraSize = 0;
  uint16_t m_validBits = 0;  // extensible only
  uint16_t m_subFormat = 0;  // extensible only: kFormatPcm or kFormatFloat
};

// Output buffer header flags.
constexpr uint32_t kHeaderDone = 0x01;
constexpr uint32_t kHeaderPrepared = 0x02;
constexpr uint32_t kHeaderInQueue = 0x10;

// One output buffer. It belongs to the engine and lives as long as it; the
// device reads m_data while the header is queued and sets kHeaderDone (clearing
// kHeaderInQueue) when it has played it.
struct CWaveHeader {
  uint8_t* m_data = nullptr;
  uint32_t m_length = 0;
  std::atomic<uint32_t> m_flags{0};

  void Clear() {
    m_data = nullptr;
    m_length = 0;
    m_flags.store(0);
  }
};

// Notifications of the output device, delivered on a thread of the device
// (open and close may also arrive inside the call that causes them).
enum class EWaveMessage { Open, Close, Done };
using WaveOutCallback = void (*)(void* context, EWaveMessage message, CWaveHeader* header);

constexpr int32_t kDefaultOutput = -1;  // the system's default output

class CAudioDevice {
 public:
  virtual ~CAudioDevice() = default;

  // ---- catalogue -------------------------------------------------------
  // Active capture endpoints, in a stable order.
  virtual int32_t CaptureEndpointCount(uint32_t& count) = 0;
  // Display name of endpoint `index` (UTF-8, NUL-terminated, cut to size - 1).
  virtual int32_t CaptureEndpointName(uint32_t index, char* name, size_t size) = 0;
  // Output devices, without the default-output entry.
  virtual int32_t OutputDeviceCount() = 0;
  // Short product name of output `device`, at most 31 characters.
  virtual int32_t OutputProductName(int32_t device, char* name, size_t size) = 0;
  // Full descriptions of the output devices, one call of `add` per device, in
  // order, while `add` returns true. False when the list cannot be obtained.
  virtual bool EnumerateOutputDescriptions(bool (*add)(void* context, const char* description), void* context) = 0;
  // Master volume, scalar 0..1, of output `device` (kDefaultOutput: the default).
  virtual int32_t SetMasterVolume(int32_t device, float level) = 0;
  virtual int32_t GetMasterVolume(int32_t device, float& level) = 0;

  // ---- wave output -------------------------------------------------------
  // Opens output `device` (or kDefaultOutput) with a 16-bit PCM format; the
  // callback then receives Open, Done for every played buffer, and Close.
  virtual int32_t OpenWaveOut(int32_t device, const CAudioFormat& format, WaveOutCallback callback, void* context) = 0;
  virtual int32_t PrepareHeader(CWaveHeader& header) = 0;
  // kWaveStillPlaying while the device holds the buffer.
  virtual int32_t UnprepareHeader(CWaveHeader& header) = 0;
  // Queues a prepared buffer; it plays after those queued before it.
  virtual int32_t WriteHeader(CWaveHeader& header) = 0;
  // Stops playing and returns every queued buffer as done.
  virtual int32_t ResetWaveOut() = 0;
  // Closes the output; the Close notification follows.
  virtual int32_t CloseWaveOut() = 0;

  // ---- capture -------------------------------------------------------------
  // Opens endpoint `index` (its client; no stream yet).
  virtual int32_t OpenCaptureEndpoint(uint32_t index) = 0;
  // Shared-mode format of the open endpoint.
  virtual int32_t GetCaptureMixFormat(CAudioFormat& format) = 0;
  // Default device period in 100-ns units.
  virtual int32_t GetCaptureDevicePeriod(int64_t& period) = 0;
  // Shared mode with rate and sample conversion to `format`; `duration` is the
  // buffer duration in 100-ns units.
  virtual int32_t InitializeCapture(const CAudioFormat& format, int64_t duration) = 0;
  virtual int32_t GetCaptureBufferSize(uint32_t& frames) = 0;
  virtual int32_t StartCaptureStream() = 0;
  virtual int32_t StopCaptureStream() = 0;
  // Frames in the next waiting packet, 0 when none.
  virtual int32_t GetNextPacketSize(uint32_t& frames) = 0;
  // The next packet: interleaved int32 stereo frames, valid until released.
  virtual int32_t GetCaptureBuffer(const int32_t*& data, uint32_t& frames, uint32_t& flags) = 0;
  virtual int32_t ReleaseCaptureBuffer(uint32_t frames) = 0;
  // Releases the stream and the endpoint; harmless when nothing is open.
  virtual void CloseCaptureEndpoint() = 0;

  // A report for people on the sound server and its devices (name, version,
  // sample formats, defaults); false when the device layer has none.
  virtual bool DescribeDevices(std::string& text) {
    (void)text;
    return false;
  }

  // Running total of the dropouts the device itself has reported (playback
  // underflows and overflows, holes in the capture); safe from any thread.
  virtual uint32_t DropoutReports() const { return 0; }

  // The sound server's own explanation of the last failure, for a second line
  // under the ErrorText message ("" when there is none).
  virtual const char* LastErrorDetail() const { return ""; }
};
