#include "cli/phonometrica/CMeasureSession.h"

#include <chrono>

#include "audio/CAudioBackend.h"
#include "audio/CHealthWarnings.h"
#include "cli/phonometrica/CDeviceChoice.h"

namespace {

constexpr int32_t kWaitSliceMs = 10;
constexpr int32_t kRepeatSecondsEach = 21;  // a sweep and the gap after it, a little more

}  // namespace

CMeasureSession::CMeasureSession(const CSettings& settings)
    : m_settings(settings),
      m_engine(std::make_unique<MeasurementEngine>(CAudioBackend::Create(settings.m_fast, &m_simulated))),
      m_graph(std::make_unique<ResponseCurve>()),
      m_session(std::make_unique<CMeasurementSession>(*m_engine, *m_graph, static_cast<IMeasurementListener*>(this))) {
  m_session->SetProgramName("phonometrica-cli");
}

CMeasureSession::~CMeasureSession() {
  // The engine's threads end before the graph they feed goes away.
  m_session.reset();
  m_engine.reset();
  m_graph.reset();
}

// On the producer thread (the recording is frozen): tell the waiting thread,
// without waiting for it.
void CMeasureSession::OnMeasurementComplete() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_complete.store(1);
  }
  m_ended.notify_all();
}

// On the capture thread as it leaves: no more points will come.
void CMeasureSession::OnDeviceLost(const CDeviceResult& result) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_lostCode.store(result.Code());
  }
  m_ended.notify_all();
}

bool CMeasureSession::Fail(const CDeviceResult& result) {
  m_error = result.Text();
  return false;
}

bool CMeasureSession::ChooseDevices() {
  const CMeasurementSession& audio = *m_session;
  int32_t inputs = 0;
  const CDeviceResult listed = m_session->ListInputs(inputs);
  if (!listed.Ok()) {
    return Fail(listed);
  }
  const int32_t input = m_settings.m_input.empty()
                            ? 0
                            : CDeviceChoice::Find(audio.InputNameAt(0), DeviceCatalogue::kNameSize, inputs,
                                                  m_settings.m_input.c_str(), false);
  if (input < 0) {
    m_error = "no input device matches \"" + m_settings.m_input + "\"";
    return false;
  }
  const CDeviceResult chosen = m_session->ChooseInput(input, inputs);
  if (!chosen.Ok()) {
    return Fail(chosen);
  }
  const int32_t outputs = m_session->ListOutputs(DeviceCatalogue::kMaxDevices);
  const int32_t output = m_settings.m_output.empty()
                             ? outputs - 1
                             : CDeviceChoice::Find(audio.OutputNameAt(0), DeviceCatalogue::kNameSize, outputs,
                                                   DeviceCatalogue::OutputNameAlias(m_settings.m_output.c_str()), true);
  if (output < 0) {
    m_error = "no output device matches \"" + m_settings.m_output + "\"";
    return false;
  }
  m_session->ChooseOutput(output);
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
    const int32_t lost = m_lostCode.load();
    if (lost != 0) {
      m_error = m_session->InputFailure(lost).Text();
      return false;
    }
    // The player ends the measurement when its output goes away: no more
    // points will come.
    if (!m_session->Measuring() && m_complete.load() == 0) {
      m_playbackStopped = true;
      return false;
    }
    if (!chordSeen && m_session->SignalDetected()) {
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

// After the first sweep has filled the curve, the others are recorded (as
// long as they last, and once more for a slow server).
bool CMeasureSession::WaitForRepeats() {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(2 * kRepeatSecondsEach * (m_settings.m_repeat - 1));
  std::unique_lock<std::mutex> lock(m_lock);
  while (!m_session->RepeatsRecorded()) {
    const int32_t lost = m_lostCode.load();
    if (lost != 0) {
      m_error = m_session->InputFailure(lost).Text();
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      m_error = "the repeated sweeps did not end in time";
      return false;
    }
    m_ended.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs));
  }
  return true;
}

bool CMeasureSession::Run() {
  m_session->SetInputGain(CMeasurementSession::GainOfDb(m_settings.m_gainDb));
  if (!ChooseDevices()) {
    return false;
  }
  m_session->Clear();
  m_session->SetReferenceChannel(m_settings.m_referenceChannel);
  const CDeviceResult opened = m_session->OpenInput();
  CDeviceResult started = opened;
  if (opened.Ok()) {
    started = m_session->StartMeasurement(m_settings.m_fMin, m_settings.m_fMax, m_settings.m_repeat);
  }
  const bool ok = started.Ok() ? WaitForEnd() && WaitForRepeats() : Fail(started);
  if (!ok && m_complete.load() == 0) {
    m_session->FreezeRecording();  // what was recorded so far stays savable
  }
  m_session->StopMeasurement();
  return ok;
}

std::string CMeasureSession::GoneOutput() {
  const std::string chosen = m_session->OutputName();
  const int32_t outputs = m_session->ListOutputs(DeviceCatalogue::kMaxDevices);
  for (int32_t i = 0; i < outputs; ++i) {
    if (chosen == m_session->OutputNameAt(i)) {
      return {};
    }
  }
  return chosen;
}

bool CMeasureSession::FindCut(CPointsCsv::CCut& cut) {
  if (!m_error.empty()) {
    cut.m_point = PointCount();
    cut.m_reason = m_error;
    return true;
  }
  const CMeasurementHealth& health = m_session->Health();
  const int32_t heard = health.CutPoint();
  if (heard == CMeasurementHealth::kNoPoint && !m_playbackStopped) {
    return false;
  }
  // Where the sound stopped, else where the points did.
  cut.m_point = heard != CMeasurementHealth::kNoPoint ? heard : PointCount();
  const int32_t earlier = health.Dropouts() - (heard != CMeasurementHealth::kNoPoint ? 1 : 0);
  cut.m_reason = CHealthWarnings::CutAt(cut.m_point, earlier, m_settings.m_fMin, m_settings.m_fMax, GoneOutput());
  return true;
}

std::vector<std::string> CMeasureSession::HealthWarnings() const {
  std::vector<std::string> warnings;
  for (std::string warning : {CHealthWarnings::Dropout(m_session->Health(), m_settings.m_fMin, m_settings.m_fMax),
                              CHealthWarnings::Clipping(m_session->Health(), m_settings.m_fMin, m_settings.m_fMax)}) {
    if (!warning.empty()) {
      warnings.push_back(std::move(warning));
    }
  }
  return warnings;
}
