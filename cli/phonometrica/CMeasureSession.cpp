#include "cli/phonometrica/CMeasureSession.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "audio/CAudioBackend.h"
#include "audio/CRealtime.h"
#include "cli/phonometrica/CDeviceChoice.h"

namespace {

constexpr int32_t kWaitSliceMs = 10;
constexpr int32_t kStopPauseMs = 20;
constexpr int32_t kPlaybackEndDelayMs = 20;

const char* OutputOpenText(int32_t code) {
  switch (code) {
    case 2: return "Bad device Id";
    case 4: return "Resource still allocated";
    case 6: return "No driver available";
    case 7: return "Not enough memory";
    case 32: return "Bad format";
    case 35: return "Synchronization error";
    default: return "";
  }
}

void CopyName(char* destination, size_t size, const char* source) {
  std::snprintf(destination, size, "%s", source);
}

}  // namespace

CMeasureSession::CMeasureSession(const CSettings& settings)
    : m_settings(settings),
      m_audio(std::make_unique<CAudio>(CAudioBackend::Create(settings.m_fast, &m_simulated))),
      m_graph(std::make_unique<CGraphical>()) {
  m_audio->SetGraph(m_graph.get());
  m_graph->SetNotifications(this, nullptr, OnCurveFull);
}

CMeasureSession::~CMeasureSession() {
  // The engine's threads end before the graph they feed goes away.
  m_audio.reset();
  m_graph.reset();
}

// On the producer thread: freeze the recording and tell the waiting thread,
// without waiting for it.
void CMeasureSession::OnCurveFull(void* context) {
  auto* session = static_cast<CMeasureSession*>(context);
  session->m_audio->FreezeRecording();
  {
    std::lock_guard<std::mutex> lock(session->m_lock);
    session->m_complete.store(1);
  }
  session->m_ended.notify_all();
}

bool CMeasureSession::ChooseDevices() {
  CAudio& audio = *m_audio;
  int32_t inputs = 0;
  const int32_t listed = audio.ListInputs(inputs);
  if (listed != kAudioOk) {
    m_error = std::string("Not a valid Audio Input peripheral\n") + audio.ErrorText(listed);
    return false;
  }
  const int32_t input =
      m_settings.m_input.empty()
          ? 0
          : CDeviceChoice::Find(audio.m_inputNames[0], CAudio::kDeviceNameSize, inputs,
                                m_settings.m_input.c_str(), false);
  if (input < 0) {
    m_error = "no input device matches \"" + m_settings.m_input + "\"";
    return false;
  }
  audio.m_inputIndex = input;
  CopyName(audio.m_inputName, sizeof(audio.m_inputName), audio.m_inputNames[input]);

  audio.m_outputCount = audio.ListOutputs();
  const int32_t output =
      m_settings.m_output.empty()
          ? audio.m_outputCount - 1
          : CDeviceChoice::Find(audio.m_outputNames[0], CAudio::kDeviceNameSize,
                                audio.m_outputCount, CAudio::OutputNameAlias(m_settings.m_output.c_str()), true);
  if (output < 0) {
    m_error = "no output device matches \"" + m_settings.m_output + "\"";
    return false;
  }
  audio.m_outputId = output == audio.m_outputCount - 1 ? kDefaultOutput : output;
  CopyName(audio.m_outputName, sizeof(audio.m_outputName), audio.m_outputNames[output]);
  return true;
}

bool CMeasureSession::OpenInputDevice() {
  CAudio& audio = *m_audio;
  audio.m_measuring.store(0);
  const int32_t opened = audio.OpenInput(audio.m_inputIndex);
  if (opened != kAudioOk) {
    m_error = std::string("Could Not Open this Audio Input Device: \n") + audio.ErrorText(opened);
    return false;
  }
  if (audio.StartCapture() != kAudioOk) {
    m_error = "Sorry, the Audio Input thread could not be started...";
    return false;
  }
  CRealtime::SleepMs(kWaitSliceMs);
  return true;
}

bool CMeasureSession::OpenOutputDevice() {
  CAudio& audio = *m_audio;
  if (audio.PlaybackThreadExists()) {
    audio.StopPlayback();
  }
  if (audio.m_waveOut.load() == nullptr) {
    audio.m_outputOpen.store(0);
    audio.m_outputRate = audio.m_requestedRate.load();
    audio.m_outputChannels = 2;
    audio.m_outputBits = 16;
    const int32_t opened = audio.OpenOutput(audio.m_requestedRate.load(), audio.m_outputId);
    if (opened != kWaveOk) {
      m_error = std::string("Could Not Open the Audio Output Device: ") + OutputOpenText(opened);
      audio.m_outputOpen.store(0);
      audio.m_outputName[0] = '\0';
      return false;
    }
    audio.Device()->ResetWaveOut();
    audio.m_outputOpen.store(1);
  }
  audio.m_measuring.store(0);
  if (!audio.StartPlayback()) {
    m_error = "Could not start Audio play thread";
    return false;
  }
  CRealtime::SleepMs(kWaitSliceMs);
  return true;
}

bool CMeasureSession::StartSweep() {
  CAudio& audio = *m_audio;
  if (audio.BuildTestSignal(m_settings.m_fMin, m_settings.m_fMax) == 0) {
    m_error = "no measurement signal for this frequency range";
    return false;
  }
  audio.m_replaying.store(0);
  if (!OpenOutputDevice()) {
    return false;
  }
  audio.m_measuring.store(1);
  return true;
}

// Waits for the chord (at most the timeout) and then for the last point (at
// most as long again, which is far more than the sweep lasts).
bool CMeasureSession::WaitForEnd() {
  const auto timeout = std::chrono::milliseconds(m_settings.m_chordTimeoutMs);
  auto deadline = std::chrono::steady_clock::now() + timeout;
  bool chordSeen = false;
  std::unique_lock<std::mutex> lock(m_lock);
  while (m_complete.load() == 0) {
    // The capture ended with an error (the device or the sound server gone):
    // no more points will come.
    const int32_t captureError = m_audio->m_captureError.load();
    if (captureError != 0 && !m_audio->CaptureThreadExists()) {
      m_error = std::string("the audio input stopped: ") + m_audio->ErrorText(captureError) +
                m_audio->Device()->LastErrorDetail();
      return false;
    }
    if (!chordSeen && m_audio->m_triggered.load() != 0) {
      chordSeen = true;
      deadline = std::chrono::steady_clock::now() + timeout;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      m_error = chordSeen ? "the measurement did not complete in time"
                          : "no measurement signal was detected within " +
                                std::to_string(m_settings.m_chordTimeoutMs / 1000) + " s";
      return false;
    }
    m_ended.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs));
  }
  return true;
}

void CMeasureSession::StopMeasurement() {
  CAudio& audio = *m_audio;
  if (audio.m_measuring.load() != 0) {
    if (audio.m_outputOpen.load() != 0 || audio.PlaybackThreadExists()) {
      audio.SchedulePlaybackEnd(kPlaybackEndDelayMs);
    }
    audio.m_measuring.store(0);
  }
  CRealtime::SleepMs(kStopPauseMs);
  if (audio.CaptureThreadExists()) {
    audio.StopCapture();
  }
  CRealtime::SleepMs(kWaitSliceMs);
  audio.CloseInput();
  audio.m_peakLeft.store(0);
  audio.m_peakRight.store(0);
  audio.MoveRecordingToStart();
}

bool CMeasureSession::Run() {
  m_graph->ResetCurve();
  m_graph->m_measurementEnded.store(0);
  m_audio->m_inputGain.store(std::pow(10.0, m_settings.m_gainDb / 20.0));
  if (!ChooseDevices()) {
    return false;
  }
  m_audio->ResetMeasurement();
  bool ok = OpenInputDevice() && StartSweep() && WaitForEnd();
  if (!ok && m_complete.load() == 0) {
    m_audio->FreezeRecording();  // what was recorded so far stays savable
  }
  StopMeasurement();
  return ok;
}
