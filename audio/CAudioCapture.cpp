// Capture: the input endpoint, the capture thread that feeds every frame to
// IntakeFrame.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include "audio/CAudio.h"
#include "audio/CDeviceResult.h"
#include "audio/CRealtime.h"
#include "common/CUtil.h"
#include "curve/ResponseCurve.h"

namespace {

constexpr int64_t kBufferDuration = 1000000;  // 100 ms in 100-ns units
constexpr int32_t kStartWaitMs = 100;
constexpr int32_t kPollMs = 10;
constexpr int32_t kPollCount = 100;
constexpr double kCaptureScale = 1.33;
constexpr double kLimit = 2147483647.0;
constexpr uint16_t kCaptureBits = 32;
constexpr uint16_t kCaptureChannels = 2;
// 2 channels of 32-bit samples make 8 bytes a frame.
constexpr uint16_t kCaptureBlockAlign = 8;

// A sample the input gain has driven to full scale (or beyond).
bool AtFullScale(int32_t sample) { return sample >= INT32_MAX || sample <= -INT32_MAX; }

}  // namespace

// The product is formed in double so that no gain can overflow an int32. For example, a sample of
// 2000000000 at gain 1 gives 2.66e9, which is limited to 2147483647. The cast truncates toward
// zero, and -2147483648 is never produced.
int32_t CAudio::ScaleCaptured(int32_t sample, double gain) {
  double value = sample * kCaptureScale * gain;
  if (value > kLimit) {
    value = kLimit;
  } else if (value < -kLimit) {
    value = -kLimit;
  }
  return static_cast<int32_t>(value);
}

namespace {

// A system error number as a 32-bit result code.
int32_t SystemErrorCode(int error) {
  // Only the low 16 bits of the error number are kept: error 11 becomes 0x8007000B.
  return static_cast<int32_t>(0x80070000u | (static_cast<uint32_t>(error) & 0xFFFFu));
}

// Makes the format 32-bit integer stereo at `rate`; false when it cannot be.
bool AdjustCaptureFormat(CAudioFormat& format, uint32_t rate) {
  // Extensible formats are accepted only with a PCM or float subformat, and either one is
  // rewritten as 32-bit PCM.
  if (format.m_tag == kFormatExtensible) {
    if (format.m_subFormat != kFormatPcm && format.m_subFormat != kFormatFloat) {
      return false;
    }
    format.m_subFormat = kFormatPcm;
    format.m_validBits = kCaptureBits;
  } else if (format.m_tag == kFormatPcm || format.m_tag == kFormatFloat) {
    format.m_tag = kFormatPcm;
  } else {
    return true;  // left unchanged; the rate check and the thread judge it
  }
  format.m_channels = kCaptureChannels;
  format.m_bits = kCaptureBits;
  format.m_rate = rate;
  format.m_blockAlign = kCaptureBlockAlign;
  // For example, 8 bytes a frame at 48000 Hz gives 384000 bytes a second.
  format.m_bytesPerSecond = kCaptureBlockAlign * rate;
  return true;
}

}  // namespace

const char* CAudio::ErrorText(int32_t code) {
  // The text lives in a member buffer and is overwritten by the next call; snprintf truncates it
  // to fit.
  std::memset(m_errorText, 0, sizeof(m_errorText));
  std::snprintf(m_errorText, sizeof(m_errorText), "%s", CDeviceResult::CaptureCodeText(code).c_str());
  return m_errorText;
}

int32_t CAudio::OpenInput(int32_t index) {
  // Any input already open, and its thread, is closed first, so opening again replaces it.
  CloseInput();
  if (m_enumerator == nullptr || m_captureDevices == 0) {
    return kAudioUnexpected;
  }
  // The index must fall within both the name table and the number of endpoints listed.
  if (index < 0 || index >= kMaxDevices || static_cast<uint32_t>(index) >= m_captureDevices) {
    return kAudioInvalidArg;
  }
  char name[kDeviceNameSize] = {};
  int32_t result = m_device->CaptureEndpointName(static_cast<uint32_t>(index), name, sizeof(name));
  if (result != kAudioOk) {
    return result;
  }
  // The endpoint must still be the one the catalogue listed at this index.
  if (CUtil::CompareNoCase(name, m_inputNames[index]) != 0) {
    return kAudioUnexpected;
  }
  result = m_device->OpenCaptureEndpoint(static_cast<uint32_t>(index));
  if (result != kAudioOk) {
    return result;
  }
  // The endpoint is recorded as soon as it is open, so ReleaseCapture closes it on each later
  // failure.
  m_inputDevice.store(m_device.get());
  m_requestedRate.store(m_engineRate);
  result = m_device->GetCaptureMixFormat(m_mixFormat);
  if (result != kAudioOk) {
    ReleaseCapture();
    return result;
  }
  const auto rate = static_cast<uint32_t>(m_requestedRate.load());
  // The adjusted format must come out at the requested rate. A format left unchanged is accepted
  // here only if its own rate already matches.
  if (!AdjustCaptureFormat(m_mixFormat, rate) || m_mixFormat.m_rate != rate) {
    ReleaseCapture();
    return kAudioUnexpected;
  }
  m_engineRate = static_cast<int32_t>(m_mixFormat.m_rate);
  int64_t devicePeriod = 0;  // asked for as the sound system expects; the buffer sets the pace
  result = m_device->GetCaptureDevicePeriod(devicePeriod);
  if (result == kAudioOk) {
    result = m_device->InitializeCapture(m_mixFormat, kBufferDuration);
  }
  if (result != kAudioOk) {
    ReleaseCapture();
    return result;
  }
  // m_audioClient marks the client as initialised; StartCapture refuses to run without it.
  m_audioClient.store(m_device.get());
  return kAudioOk;
}

int32_t CAudio::StartCapture() {
  CAudioDevice* client = m_audioClient.load();
  if (client == nullptr) {
    return kAudioNotInitialized;
  }
  if (m_captureStage.Exists() || m_captureWorker.joinable()) {
    // StopCapture releases the client, so this check then fails, and a running capture can only be
    // restarted after OpenInput.
    StopCapture();
    if (m_audioClient.load() == nullptr) {
      return kAudioNotInitialized;
    }
  }
  int32_t result = client->GetCaptureBufferSize(m_bufferFrames);
  if (result == kAudioOk) {
    // For example, 4800 frames at 48000 Hz gives 100000 µs.
    m_bufferMicros = static_cast<int64_t>(m_bufferFrames * 1000000.0 / static_cast<double>(m_mixFormat.m_rate));
    result = client->StartCaptureStream();
  }
  if (result != kAudioOk) {
    return result;
  }
  // Set before the thread starts, because CaptureThreadProc and RunCaptureLoop read the client
  // from here.
  m_captureClient.store(client);
  m_captureError.store(0);
  {
    std::lock_guard<std::mutex> lock(m_threadLock);
    // The stage is marked started under the lock before the thread exists. If creating the thread
    // throws, Join puts the stage back.
    m_captureStage.Apply(EThreadEvent::Start);
    try {
      m_captureWorker = std::thread([this] { CaptureThreadProc(); });
    } catch (const std::system_error& error) {
      m_captureStage.Apply(EThreadEvent::Join);
      return SystemErrorCode(error.code().value());
    }
  }
  // Only an error the thread stores within this wait is returned. A later failure reaches the
  // device-lost handler only.
  CRealtime::SleepMs(kStartWaitMs);
  return m_captureError.load();
}

void CAudio::StopCapture() {
  // The thread gets up to about a second (100 polls of 10 ms) to leave, and is joined after that
  // whether or not it has.
  m_captureStage.Apply(EThreadEvent::Stop);
  CRealtime::SleepMs(kPollMs);
  for (int32_t tries = 0; tries < kPollCount && m_captureStage.Alive(); ++tries) {
    CRealtime::SleepMs(kPollMs);
  }
  {
    // The loop leaves within one packet once asked to stop, so the join ends
    // promptly; a thread is never killed.
    std::lock_guard<std::mutex> lock(m_threadLock);
    if (m_captureWorker.joinable()) {
      m_captureWorker.join();
    }
    m_captureStage.Apply(EThreadEvent::Join);
  }
  // Released only after the join, so the thread never reads a stopped stream.
  ReleaseCapture();
}

void CAudio::CloseInput() {
  if (m_captureStage.Exists() || m_captureWorker.joinable()) {
    StopCapture();
  }
  ReleaseCapture();
}

void CAudio::ReleaseCapture() {
  // Each handle is taken out with exchange, so the stream and the endpoint are each shut once
  // however often this runs. The stream stops before the endpoint closes.
  if (m_captureClient.exchange(nullptr) != nullptr) {
    m_device->StopCaptureStream();
  }
  m_audioClient.store(nullptr);
  if (m_inputDevice.exchange(nullptr) != nullptr) {
    m_device->CloseCaptureEndpoint();
  }
}

int32_t CAudio::CapturePoint() const {
  if (m_measuring.load(std::memory_order_relaxed) == 0 || m_triggered.load(std::memory_order_relaxed) == 0) {
    return CMeasurementHealth::kNoPoint;
  }
  // For example, 50 blocks after the trigger is point 2; the first 48 blocks give negative points.
  return m_blocksSinceTrigger.load(std::memory_order_relaxed) - kSkippedBlocks;
}

int32_t CAudio::FeedPacket(const int32_t* data, uint32_t frames, uint32_t flags) {
  const double gain = m_inputGain.load(std::memory_order_relaxed);
  // A silent packet still feeds zero frames, so the recording keeps its length and timing.
  const bool silent = (flags & kPacketSilent) != 0 || data == nullptr;
  // Dropouts the device reports are charged to the point current at the start of the packet.
  m_health.CountDeviceReports(m_device->DropoutReports(), CapturePoint(), ResponseCurve::kMaxPoints);
  for (uint32_t n = 0; n < frames; ++n) {
    // Frames are interleaved: frame n holds left at 2n and right at 2n+1.
    const int32_t left = silent ? 0 : data[2 * n];
    const int32_t right = silent ? 0 : data[2 * n + 1];
    const int32_t scaledLeft = ScaleCaptured(left, gain);
    const int32_t scaledRight = ScaleCaptured(right, gain);
    const int32_t point = CapturePoint();  // before the frame completes a block
    IntakeFrame(scaledLeft, scaledRight);
    // Clipping is judged on the scaled values, while the health counts get the raw ones.
    const bool clipped = AtFullScale(scaledLeft) || AtFullScale(scaledRight);
    m_health.CountFrame(left, right, clipped, point, ResponseCurve::kMaxPoints);
  }
  return kAudioOk;
}

int32_t CAudio::RunCaptureLoop() {
  CAudioDevice* client = m_captureClient.load();
  while (m_captureStage.Running()) {
    uint32_t frames = 0;
    int32_t result = client->GetNextPacketSize(frames);
    if (result != kAudioOk) {
      return result;
    }
    // With no packet ready, the loop sleeps 1 ms rather than spin.
    if (frames == 0) {
      CRealtime::SleepMs(1);
      continue;
    }
    while (frames != 0) {
      const int32_t* data = nullptr;
      uint32_t flags = 0;
      result = client->GetCaptureBuffer(data, frames, flags);
      if (result != kAudioOk) {
        return result;
      }
      FeedPacket(data, frames, flags);
      // A stop is checked after each packet, so the loop leaves within one packet of being asked.
      if (!m_captureStage.Running()) {
        return kAudioOk;
      }
      result = client->ReleaseCaptureBuffer(frames);
      if (result == kAudioOk) {
        result = client->GetNextPacketSize(frames);
      }
      if (result != kAudioOk) {
        return result;
      }
    }
  }
  return kAudioOk;
}

void CAudio::CaptureThreadProc() {
  // Real-time scheduling refused by the system is not a failure.
  m_mmcssTask.store(CRealtime::Request() ? 1 : 0);
  {
    // Taking the intake lock keeps this clear from interleaving with IntakeFrame.
    std::lock_guard<CIntakeLock> lock(m_intakeLock);
    ClearRecordingState();
  }
  m_captureError.store(0);
  int32_t result = kAudioOk;
  // This catches formats AdjustCaptureFormat left unchanged, whose frames are not 8 bytes.
  if (m_mixFormat.m_blockAlign != kCaptureBlockAlign || m_captureClient.load() == nullptr) {
    result = kAudioUnsupportedFormat;
  } else {
    // Let the device fill its buffer (twice its duration), in slices so a stop
    // is seen at once.
    const int64_t waitMs = m_bufferMicros / 500;
    for (int64_t waited = 0; waited < waitMs && m_captureStage.Running(); waited += kPollMs) {
      CRealtime::SleepMs(kPollMs);
    }
    result = RunCaptureLoop();
  }
  if (m_mmcssTask.exchange(0) != 0) {
    CRealtime::Revert();
  }
  // The result is stored before Leave, so StartCapture and StopCapture see it once the thread
  // reads as gone.
  m_captureError.store(result);
  m_captureStage.Apply(EThreadEvent::Leave);
  // A normal stop returns kAudioOk, so the handler runs only when the device or stream failed.
  if (result != kAudioOk && m_deviceLostHandler != nullptr) {
    m_deviceLostHandler(m_deviceLostContext, result);
  }
}
