#include "audio/CMeasurementSession.h"

#include <cmath>
#include <cstdio>

#include "audio/CAudio.h"
#include "audio/CRealtime.h"
#include "curve/ResponseCurve.h"

namespace {

constexpr int32_t kSettleMs = 10;      // after opening the input or starting the playback
constexpr int32_t kStopSettleMs = 20;  // after ending a sweep
constexpr int32_t kPlaybackEndDelayMs = 20;

void CopyName(char* destination, size_t size, const char* source) { std::snprintf(destination, size, "%s", source); }

}  // namespace

CMeasurementSession::CMeasurementSession(CAudio& audio, ResponseCurve& graph, IMeasurementListener* listener)
    : m_audio(audio), m_graph(graph), m_listener(listener) {
  m_audio.SetGraph(&m_graph);
  m_graph.SetNotifications(this, PointAdded, CurveFull);
  m_audio.SetReplayEndHandler(this, ReplayEnded);
  m_audio.SetDeviceLostHandler(this, DeviceLost);
}

CMeasurementSession::~CMeasurementSession() {
  // The engine must not call into a listener that is gone.
  m_graph.SetNotifications(nullptr, nullptr, nullptr);
  m_audio.SetReplayEndHandler(nullptr, nullptr);
  m_audio.SetDeviceLostHandler(nullptr, nullptr);
}

// ---- notifications, on the engine's threads ---------------------------------

void CMeasurementSession::PointAdded(void* context) {
  auto* session = static_cast<CMeasurementSession*>(context);
  if (session->m_listener != nullptr) {
    session->m_listener->OnPointAdded();
  }
}

void CMeasurementSession::CurveFull(void* context) {
  auto* session = static_cast<CMeasurementSession*>(context);
  session->m_audio.FreezeRecording();
  if (session->m_listener != nullptr) {
    session->m_listener->OnMeasurementComplete();
  }
}

// The engine has cleared the replay flags and scheduled the end of the output;
// this thread is the only reader of the samples, so they can go at once.
void CMeasurementSession::ReplayEnded(void* context) {
  auto* session = static_cast<CMeasurementSession*>(context);
  session->m_audio.FreeLoadedRecording();
  if (session->m_listener != nullptr) {
    session->m_listener->OnReplayEnded();
  }
}

void CMeasurementSession::DeviceLost(void* context, int32_t code) {
  auto* session = static_cast<CMeasurementSession*>(context);
  if (session->m_listener != nullptr) {
    session->m_listener->OnDeviceLost(CDeviceResult::Failure(EDeviceStep::Capture, code));
  }
}

// ---- devices ------------------------------------------------------------------

CDeviceResult CMeasurementSession::ListInputs(int32_t& count) {
  count = 0;
  const int32_t listed = m_audio.ListInputs(count);
  if (listed != kAudioOk) {
    count = 0;
    return CDeviceResult::Failure(EDeviceStep::ListInputs, listed);
  }
  return CDeviceResult::Success();
}

int32_t CMeasurementSession::ListOutputs(int32_t limit) {
  const int32_t listed = m_audio.ListOutputs();
  m_audio.m_outputCount = listed < limit ? listed : limit;
  return m_audio.m_outputCount;
}

CDeviceResult CMeasurementSession::ChooseInput(int32_t index, int32_t listed) {
  if (listed < 1 || index < 0 || index >= listed || index >= CAudio::kMaxDevices ||
      m_audio.m_inputNames[index][0] == '\0') {
    return CDeviceResult::Failure(EDeviceStep::ChooseInput);
  }
  PresetInput(index, m_audio.m_inputNames[index]);
  return CDeviceResult::Success();
}

void CMeasurementSession::PresetInput(int32_t index, const char* name) {
  m_audio.m_inputIndex = index;
  CopyName(m_audio.m_inputName, sizeof(m_audio.m_inputName), name);
}

void CMeasurementSession::ChooseOutput(int32_t entry) {
  if (entry < 0 || entry >= m_audio.m_outputCount - 1) {
    m_audio.m_outputId = kDefaultOutput;
    CopyName(m_audio.m_outputName, sizeof(m_audio.m_outputName), CAudio::kMapperName);
    return;
  }
  m_audio.m_outputId = entry;
  CopyName(m_audio.m_outputName, sizeof(m_audio.m_outputName), m_audio.m_outputNames[entry]);
}

void CMeasurementSession::PresetOutput(const char* name) {
  m_audio.m_outputId = kDefaultOutput;
  CopyName(m_audio.m_outputName, sizeof(m_audio.m_outputName), name);
}

void CMeasurementSession::SetInputGain(double gain) { m_audio.m_inputGain.store(gain); }

double CMeasurementSession::GainOfDb(double db) { return std::pow(10.0, db / 20.0); }

// ---- measurement and replay ------------------------------------------------------

void CMeasurementSession::Clear() {
  m_graph.ResetCurve();
  m_graph.ClearMeasurementEnded();
  m_audio.ResetMeasurement();
}

CDeviceResult CMeasurementSession::OpenInput() {
  m_audio.m_measuring.store(0);
  const int32_t opened = m_audio.OpenInput(m_audio.m_inputIndex);
  if (opened != kAudioOk) {
    return CDeviceResult::Failure(EDeviceStep::OpenInput, opened);
  }
  const int32_t started = m_audio.StartCapture();
  if (started != kAudioOk) {
    return CDeviceResult::Failure(EDeviceStep::StartCapture, started);
  }
  Settle(kSettleMs);
  return CDeviceResult::Success();
}

void CMeasurementSession::CloseInput() {
  if (m_audio.CaptureThreadExists()) {
    m_audio.StopCapture();
  }
  Settle(kSettleMs);
  m_audio.CloseInput();
  m_audio.ClearPeaks();
}

CDeviceResult CMeasurementSession::OpenOutput() {
  if (m_audio.PlaybackThreadExists()) {
    m_audio.StopPlayback();
  }
  if (m_audio.m_waveOut.load() == nullptr) {
    m_audio.m_outputOpen.store(0);
    const int32_t opened = m_audio.OpenOutput(m_audio.m_requestedRate.load(), m_audio.m_outputId);
    if (opened != kWaveOk) {
      m_audio.m_outputOpen.store(0);
      m_audio.m_outputName[0] = '\0';
      StopSweep();
      return CDeviceResult::Failure(EDeviceStep::OpenOutput, opened);
    }
    m_audio.Device()->ResetWaveOut();
    m_audio.m_outputOpen.store(1);
  }
  m_audio.m_measuring.store(0);
  if (!m_audio.StartPlayback()) {
    return CDeviceResult::Failure(EDeviceStep::StartPlayback);
  }
  Settle(kSettleMs);
  return CDeviceResult::Success();
}

CDeviceResult CMeasurementSession::StartMeasurement(double fMin, double fMax) {
  if (m_audio.BuildTestSignal(fMin, fMax) == 0) {
    return CDeviceResult::Failure(EDeviceStep::BuildSignal);
  }
  m_audio.m_replaying.store(0);
  const CDeviceResult opened = OpenOutput();
  if (!opened.Ok()) {
    return opened;
  }
  m_audio.m_measuring.store(1);
  return opened;
}

void CMeasurementSession::StopSweep() {
  if (m_audio.m_measuring.load() != 0) {
    if (m_audio.m_outputOpen.load() != 0 || m_audio.PlaybackThreadExists()) {
      m_audio.SchedulePlaybackEnd(kPlaybackEndDelayMs);
    }
    m_audio.m_measuring.store(0);
  }
}

void CMeasurementSession::StopMeasurement() {
  StopSweep();
  Settle(kStopSettleMs);
  CloseInput();
  m_audio.MoveRecordingToStart();
}

void CMeasurementSession::LoadRecording(CBulkArray<int16_t> samples, int32_t count) {
  m_audio.SetLoadedRecording(std::move(samples), count);
}

CDeviceResult CMeasurementSession::StartReplay() {
  m_audio.m_replaying.store(1);
  m_audio.m_measuring.store(0);
  return OpenOutput();
}

void CMeasurementSession::EndReplay() {
  const bool replaying = m_audio.m_replaying.exchange(0) != 0;
  if (!replaying && m_audio.m_loadedCount.load() == 0) {
    return;
  }
  m_audio.m_loadedCount.store(0);
  if (m_audio.PlaybackThreadExists()) {
    m_audio.StopPlayback();
  }
}

void CMeasurementSession::FreeRecording() {
  EndReplay();
  // A replay that ended by itself may still be in its thread's last step, which
  // frees the samples too: that thread has left before they go here.
  if (!m_audio.Measuring() && m_audio.PlaybackThreadExists()) {
    m_audio.StopPlayback();
  }
  m_audio.FreeLoadedRecording();
}

ESessionState CMeasurementSession::State() const {
  if (m_audio.m_measuring.load() != 0) {
    return ESessionState::Measuring;
  }
  if (m_audio.m_replaying.load() != 0) {
    return ESessionState::Replaying;
  }
  if (m_audio.CaptureThreadExists() || m_audio.m_audioClient.load() != nullptr) {
    return ESessionState::InputOpen;
  }
  return ESessionState::Idle;
}

bool CMeasurementSession::AnythingRuns() const {
  return m_audio.m_measuring.load() != 0 || m_audio.m_waveOut.load() != nullptr || m_audio.PlaybackThreadExists() ||
         m_audio.CaptureThreadExists();
}

bool CMeasurementSession::SignalDetected() const { return m_audio.m_triggered.load() != 0; }

void CMeasurementSession::Settle(int32_t ms) const {
  if (m_settlePauses) {
    CRealtime::SleepMs(ms);
  }
}
