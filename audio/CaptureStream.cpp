#include "audio/CaptureStream.h"

#include <cstdint>
#include <system_error>

#include "audio/CRealtime.h"
#include "audio/DeviceCatalogue.h"
#include "audio/MeasurementCore.h"
#include "audio/MeasurementSignal.h"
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
constexpr uint16_t kCaptureFrameBytes = 8;

// A sample the input gain has driven to full scale (or beyond).
bool AtFullScale(int32_t sample) { return sample >= INT32_MAX || sample <= -INT32_MAX; }

// A system error number as a 32-bit result code.
int32_t SystemErrorCode(int error) {
  return static_cast<int32_t>(0x80070000u | (static_cast<uint32_t>(error) & 0xFFFFu));
}

// Makes the format 32-bit integer stereo at `rate`; false when it cannot be.
bool AdjustCaptureFormat(CAudioFormat& format, uint32_t rate) {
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
  format.m_blockAlign = kCaptureFrameBytes;
  format.m_bytesPerSecond = kCaptureFrameBytes * rate;
  return true;
}

}  // namespace

CaptureStream::CaptureStream(CAudioDevice* device, MeasurementCore& core) : m_device(device), m_core(core) {}

CaptureStream::~CaptureStream() { Close(); }

void CaptureStream::SetDeviceLostHandler(void* context, void (*handler)(void*, int32_t)) {
  m_lostContext = context;
  m_lostHandler = handler;
}

int32_t CaptureStream::ScaleCaptured(int32_t sample, double gain) {
  double value = sample * kCaptureScale * gain;
  if (value > kLimit) {
    value = kLimit;
  } else if (value < -kLimit) {
    value = -kLimit;
  }
  return static_cast<int32_t>(value);
}

int32_t CaptureStream::Open(const DeviceCatalogue& catalogue, int32_t index) {
  Close();
  if (m_device == nullptr || catalogue.InputCount() == 0) {
    return kAudioUnexpected;
  }
  if (index < 0 || index >= catalogue.InputCount()) {
    return kAudioInvalidArg;
  }
  char name[DeviceCatalogue::kNameSize] = {};
  int32_t result = m_device->CaptureEndpointName(static_cast<uint32_t>(index), name, sizeof(name));
  if (result != kAudioOk) {
    return result;
  }
  // The endpoint must still be the one the catalogue listed at this index.
  if (CUtil::CompareNoCase(name, catalogue.InputNameAt(index)) != 0) {
    return kAudioUnexpected;
  }
  result = m_device->OpenCaptureEndpoint(static_cast<uint32_t>(index));
  if (result != kAudioOk) {
    return result;
  }
  m_endpointOpen.store(true);
  CAudioFormat format;
  result = m_device->GetCaptureMixFormat(format);
  if (result != kAudioOk) {
    Release();
    return result;
  }
  const auto rate = static_cast<uint32_t>(MeasurementSignal::kRate);
  if (!AdjustCaptureFormat(format, rate) || format.m_rate != rate) {
    Release();
    return kAudioUnexpected;
  }
  int64_t devicePeriod = 0;  // asked for as the sound system expects; the buffer sets the pace
  result = m_device->GetCaptureDevicePeriod(devicePeriod);
  if (result == kAudioOk) {
    result = m_device->InitializeCapture(format, kBufferDuration);
  }
  if (result != kAudioOk) {
    Release();
    return result;
  }
  m_frameBytes = format.m_blockAlign;
  m_rate.store(static_cast<int32_t>(format.m_rate));
  m_client.store(m_device);
  return kAudioOk;
}

int32_t CaptureStream::Start() {
  CAudioDevice* client = m_client.load();
  if (client == nullptr) {
    return kAudioNotInitialized;
  }
  if (m_stage.Exists() || m_worker.joinable()) {
    Stop();
    client = m_client.load();
    if (client == nullptr) {
      return kAudioNotInitialized;
    }
  }
  uint32_t bufferFrames = 0;
  int32_t result = client->GetCaptureBufferSize(bufferFrames);
  if (result == kAudioOk) {
    m_bufferMicros = static_cast<int64_t>(bufferFrames * 1000000.0 / static_cast<double>(m_rate.load()));
    result = client->StartCaptureStream();
  }
  if (result != kAudioOk) {
    return result;
  }
  m_streaming.store(true);
  m_error.store(0);
  m_framesFed.store(0);
  {
    std::lock_guard<std::mutex> lock(m_threadLock);
    m_stage.Apply(EThreadEvent::Start);
    try {
      m_worker = std::thread([this] { ThreadProc(); });
    } catch (const std::system_error& error) {
      m_stage.Apply(EThreadEvent::Join);
      return SystemErrorCode(error.code().value());
    }
  }
  CRealtime::SleepMs(kStartWaitMs);
  return m_error.load();
}

void CaptureStream::Stop() {
  m_stage.Apply(EThreadEvent::Stop);
  CRealtime::SleepMs(kPollMs);
  for (int32_t tries = 0; tries < kPollCount && m_stage.Alive(); ++tries) {
    CRealtime::SleepMs(kPollMs);
  }
  {
    // The loop leaves within one packet once asked to stop, so the join ends
    // promptly; a thread is never killed.
    std::lock_guard<std::mutex> lock(m_threadLock);
    if (m_worker.joinable()) {
      m_worker.join();
    }
    m_stage.Apply(EThreadEvent::Join);
  }
  Release();
}

void CaptureStream::Close() {
  if (m_stage.Exists() || m_worker.joinable()) {
    Stop();
  }
  Release();
}

void CaptureStream::Release() {
  if (m_streaming.exchange(false)) {
    m_device->StopCaptureStream();
  }
  m_client.store(nullptr);
  if (m_endpointOpen.exchange(false)) {
    m_device->CloseCaptureEndpoint();
  }
}

int32_t CaptureStream::CapturePoint() const {
  if (!m_core.Measuring()) {
    return CMeasurementHealth::kNoPoint;
  }
  const int32_t point = m_core.NextPoint();
  return point == MeasurementCore::kNoPoint ? CMeasurementHealth::kNoPoint : point;
}

void CaptureStream::FeedPacket(const int32_t* data, uint32_t frames, uint32_t flags) {
  const double gain = m_gain.load(std::memory_order_relaxed);
  const bool silent = (flags & kPacketSilent) != 0 || data == nullptr;
  m_health.CountDeviceReports(m_device->DropoutReports(), CapturePoint(), ResponseCurve::kMaxPoints);
  for (uint32_t n = 0; n < frames; ++n) {
    const int32_t left = silent ? 0 : data[2 * n];
    const int32_t right = silent ? 0 : data[2 * n + 1];
    const int32_t scaledLeft = ScaleCaptured(left, gain);
    const int32_t scaledRight = ScaleCaptured(right, gain);
    const int32_t point = CapturePoint();  // before the frame completes a block
    m_core.Intake(scaledLeft, scaledRight);
    const bool clipped = AtFullScale(scaledLeft) || AtFullScale(scaledRight);
    m_health.CountFrame(left, right, clipped, point, ResponseCurve::kMaxPoints);
  }
  m_framesFed.fetch_add(frames, std::memory_order_relaxed);
}

int32_t CaptureStream::RunLoop() {
  CAudioDevice* client = m_client.load();
  while (m_stage.Running()) {
    uint32_t frames = 0;
    int32_t result = client->GetNextPacketSize(frames);
    if (result != kAudioOk) {
      return result;
    }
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
      if (!m_stage.Running()) {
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

void CaptureStream::ThreadProc() {
  // Real-time scheduling refused by the system is not a failure.
  const bool realtime = CRealtime::Request();
  m_core.ClearRecording();
  m_error.store(0);
  int32_t result = kAudioOk;
  if (m_frameBytes != kCaptureFrameBytes || m_client.load() == nullptr) {
    result = kAudioUnsupportedFormat;
  } else {
    // Let the device fill its buffer (twice its duration), in slices so a stop
    // is seen at once.
    const int64_t waitMs = m_bufferMicros / 500;
    for (int64_t waited = 0; waited < waitMs && m_stage.Running(); waited += kPollMs) {
      CRealtime::SleepMs(kPollMs);
    }
    result = RunLoop();
  }
  if (realtime) {
    CRealtime::Revert();
  }
  m_error.store(result);
  m_stage.Apply(EThreadEvent::Leave);
  if (result != kAudioOk && m_lostHandler != nullptr) {
    m_lostHandler(m_lostContext, result);
  }
}
