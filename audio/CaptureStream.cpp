/*
 * Reads an audio input on a thread of its own and feeds each frame, scaled by the gain, to the
 * measurement core while counting dropouts and clipping. Open finds the listed input by name and
 * opens it, and Start starts capture and the thread. Stop and Close ask the thread to leave, join
 * it and release the device. A failed read ends the thread, which stores the error and calls the
 * lost handler as it leaves.
 */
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

constexpr int32_t kStartWaitMs = 100;
constexpr int32_t kReadWaitMs = 50;
constexpr int32_t kPollMs = 10;
constexpr int32_t kPollCount = 100;
constexpr double kCaptureScale = 1.33;
constexpr double kLimit = 2147483647.0;

// A sample the input gain has driven to full scale (or beyond).
bool AtFullScale(int32_t sample) { return sample >= INT32_MAX || sample <= -INT32_MAX; }

}  // namespace

CaptureStream::CaptureStream(CAudioDevice* device, MeasurementCore& core) : m_device(device), m_core(core) {}

CaptureStream::~CaptureStream() { Close(); }

void CaptureStream::SetDeviceLostHandler(void* context, void (*handler)(void*, DeviceError)) {
  m_lostContext = context;
  m_lostHandler = handler;
}

int32_t CaptureStream::ScaleCaptured(int32_t sample, double gain) {
  double value = sample * kCaptureScale * gain;
  // The value is clamped before the cast, since a double outside the int32 range has no defined
  // conversion. AtFullScale then catches every clamped value; for example, 2e9 at gain 1 becomes
  // 2.66e9 and is counted as clipped.
  if (value > kLimit) {
    value = kLimit;
  } else if (value < -kLimit) {
    value = -kLimit;
  }
  return static_cast<int32_t>(value);
}

DeviceError CaptureStream::FindInput(const DeviceCatalogue& catalogue, int32_t index, uint32_t& found) const {
  const char* wanted = catalogue.InputNameAt(index);
  char name[DeviceCatalogue::kNameSize] = {};
  found = static_cast<uint32_t>(index);
  // The listed index is tried first; if the name there differs (compared without case), the code
  // falls back to a scan of all inputs by name.
  if (m_device->InputName(found, name, sizeof(name)) == DeviceError::None && CUtil::CompareNoCase(name, wanted) == 0) {
    return DeviceError::None;
  }
  // Inputs added or removed since the list was read move the others.
  uint32_t count = 0;
  const DeviceError listed = m_device->InputCount(count);
  if (listed != DeviceError::None) {
    return listed;
  }
  for (found = 0; found < count; ++found) {
    if (m_device->InputName(found, name, sizeof(name)) == DeviceError::None &&
        CUtil::CompareNoCase(name, wanted) == 0) {
      return DeviceError::None;
    }
  }
  return DeviceError::DeviceGone;
}

DeviceError CaptureStream::Open(const DeviceCatalogue& catalogue, int32_t index, uint32_t channels) {
  // Closing first stops any running thread and releases an earlier capture before a reopen.
  Close();
  if (m_device == nullptr) {
    return DeviceError::ServerUnreachable;
  }
  if (index < 0 || index >= catalogue.InputCount()) {
    return DeviceError::NoSuchDevice;
  }
  uint32_t found = 0;
  const DeviceError there = FindInput(catalogue, index, found);
  if (there != DeviceError::None) {
    return there;
  }
  const auto rate = static_cast<uint32_t>(MeasurementSignal::kRate);
  const DeviceError error = m_device->OpenCapture(found, rate, channels);
  if (error != DeviceError::None) {
    m_device->CloseCapture();
    return error;
  }
  m_rate.store(static_cast<int32_t>(rate));
  m_channels.store(channels);
  // m_client is stored last, because Start and Release treat a non-null client as open.
  m_client.store(m_device);
  return DeviceError::None;
}

DeviceError CaptureStream::Start() {
  CAudioDevice* client = m_client.load();
  if (client == nullptr) {
    return DeviceError::NotOpen;
  }
  if (m_stage.Exists() || m_worker.joinable()) {
    // Stop also releases the device, so a stream whose thread still exists returns NotOpen below
    // and must be opened again.
    Stop();
    client = m_client.load();
    if (client == nullptr) {
      return DeviceError::NotOpen;
    }
  }
  const DeviceError started = client->StartCapture();
  if (started != DeviceError::None) {
    return started;
  }
  m_streaming.store(true);
  m_error.store(DeviceError::None);
  m_framesFed.store(0);
  {
    std::lock_guard<std::mutex> lock(m_threadLock);
    // The stage is set to Running before the thread exists, so its loop does not find None and
    // leave at once.
    m_stage.Apply(EThreadEvent::Start);
    try {
      m_worker = std::thread([this] { ThreadProc(); });
    } catch (const std::system_error&) {
      m_stage.Apply(EThreadEvent::Join);
      return DeviceError::NoThread;
    }
  }
  // If a read fails within this pause, the thread has stored the error in m_error and it is
  // returned here; None means the thread was still reading.
  CRealtime::SleepMs(kStartWaitMs);
  return m_error.load();
}

void CaptureStream::Stop() {
  m_stage.Apply(EThreadEvent::Stop);
  CRealtime::SleepMs(kPollMs);
  // RunLoop checks the stage after each read, and each read waits up to kReadWaitMs; the poll
  // allows about a second (100 tries of 10 ms) before the join.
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
  // The exchange lets only one caller close the client, and the exchange on m_streaming stops
  // capture only if it was started.
  CAudioDevice* client = m_client.exchange(nullptr);
  if (client != nullptr) {
    if (m_streaming.exchange(false)) {
      client->StopCapture();
    }
    client->CloseCapture();
  }
}

int32_t CaptureStream::CapturePoint() const {
  if (!m_core.Measuring()) {
    return CMeasurementHealth::kNoPoint;
  }
  const int32_t point = m_core.NextPoint();
  return point == MeasurementCore::kNoPoint ? CMeasurementHealth::kNoPoint : point;
}

void CaptureStream::Feed(const int32_t* data, uint32_t frames) {
  const double gain = m_gain.load(std::memory_order_relaxed);
  const uint32_t channels = m_channels.load(std::memory_order_relaxed);
  // With one channel, second is 0 and right repeats left; otherwise frame n reads data[channels·n]
  // and the sample after it.
  const uint32_t second = channels > 1 ? 1 : 0;
  // A single channel cannot carry a reference beside the microphone.
  const int32_t reference = second != 0 ? m_referenceChannel.load(std::memory_order_relaxed) : kNoReference;
  // Dropout reports are counted once per packet and charged to the point being measured when the
  // packet starts.
  m_health.CountDeviceReports(m_device->DropoutReports(), CapturePoint(), ResponseCurve::kMaxPoints);
  for (uint32_t n = 0; n < frames; ++n) {
    const int32_t left = data == nullptr ? 0 : data[channels * n];
    const int32_t right = data == nullptr ? 0 : data[channels * n + second];
    const int32_t scaledLeft = ScaleCaptured(left, gain);
    const int32_t scaledRight = ScaleCaptured(right, gain);
    const int32_t point = CapturePoint();  // before the frame completes a block
    if (reference == kNoReference) {
      m_core.Intake(scaledLeft, scaledRight);
    } else if (reference == 1) {
      m_core.IntakeWithReference(scaledRight, scaledLeft);
    } else {
      m_core.IntakeWithReference(scaledLeft, scaledRight);
    }
    const bool clipped = AtFullScale(scaledLeft) || AtFullScale(scaledRight);
    // The raw samples go to the health count, while the clipping flag comes from the scaled ones.
    m_health.CountFrame(left, right, clipped, point, ResponseCurve::kMaxPoints);
  }
  m_framesFed.fetch_add(frames, std::memory_order_relaxed);
}

DeviceError CaptureStream::RunLoop() {
  CAudioDevice* client = m_client.load();
  while (m_stage.Running()) {
    const int32_t* data = nullptr;
    uint32_t frames = 0;
    // Any read error ends the loop and with it the thread.
    const DeviceError error = client->ReadCapture(data, frames, kReadWaitMs);
    if (error != DeviceError::None) {
      return error;
    }
    // A packet read after Stop is dropped, not fed.
    if (frames > 0 && m_stage.Running()) {
      Feed(data, frames);
    }
  }
  return DeviceError::None;
}

void CaptureStream::ThreadProc() {
  // Real-time scheduling refused by the system is not a failure.
  const bool realtime = CRealtime::Request();
  // Each capture thread starts with an empty recording in the core.
  m_core.ClearRecording();
  m_error.store(DeviceError::None);
  const DeviceError error = m_client.load() == nullptr ? DeviceError::NotOpen : RunLoop();
  if (realtime) {
    CRealtime::Revert();
  }
  // The error is stored before Leave, so a thread that sees the stage Left reads the final error.
  m_error.store(error);
  m_stage.Apply(EThreadEvent::Leave);
  // A Stop ends the loop with None, so the handler runs only after a failed read or a missing
  // client.
  if (error != DeviceError::None && m_lostHandler != nullptr) {
    m_lostHandler(m_lostContext, error);
  }
}
