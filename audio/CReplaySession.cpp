#include "audio/CReplaySession.h"

#include <chrono>

#include "audio/sim/CSimLoopback.h"

namespace {

constexpr int32_t kWaitSliceMs = 10;
// However slow the machine, a replay in fast mode never takes longer than the
// recording lasts in real time plus this margin.
constexpr int32_t kMarginMs = 10000;
constexpr bool kFastSimulation = true;
constexpr int32_t kAllOutputs = CAudio::kMaxDevices;

}  // namespace

CReplaySession::CReplaySession()
    : m_audio(std::make_unique<CAudio>(std::make_unique<CSimLoopback>(kFastSimulation))),
      m_graph(std::make_unique<ResponseCurve>()),
      m_session(std::make_unique<CMeasurementSession>(*m_audio, *m_graph, static_cast<IMeasurementListener*>(this))) {
  // The pauses let a window repaint and a capture thread notice the flags;
  // here there is neither.
  m_session->SetSettlePauses(false);
}

CReplaySession::~CReplaySession() {
  // The engine's threads end before the graph they feed goes away.
  m_session.reset();
  m_audio.reset();
  m_graph.reset();
}

// Producer thread: the curve is full (the session has frozen the recording).
void CReplaySession::OnMeasurementComplete() { Notify(m_curveFull); }

// Playback thread: the samples are used up (the session has freed them).
void CReplaySession::OnReplayEnded() { Notify(m_samplesUsed); }

void CReplaySession::Notify(std::atomic<int32_t>& flag) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    flag.store(1);
  }
  m_changed.notify_all();
}

bool CReplaySession::WaitForEnd(int32_t sampleCount) {
  const auto limit = std::chrono::milliseconds(int64_t(sampleCount) * 1000 / CAudio::kEngineRate + kMarginMs);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock<std::mutex> lock(m_lock);
  while (m_curveFull.load() == 0 && m_samplesUsed.load() == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      m_error = "the replay did not end in time";
      return false;
    }
    m_changed.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs));
  }
  return true;
}

bool CReplaySession::Run(CBulkArray<int16_t> samples, int32_t count) {
  m_curveFull.store(0);
  m_samplesUsed.store(0);
  m_error.clear();
  m_session->Clear();
  m_session->LoadRecording(std::move(samples), count);
  m_session->ListOutputs(kAllOutputs);
  m_session->ChooseOutput(kDefaultOutput);
  const CDeviceResult started = m_session->StartReplay();
  if (!started.Ok()) {
    m_error = started.Text();
  }
  const bool ok = started.Ok() && WaitForEnd(count);
  // The playback thread stops before the samples go.
  m_session->FreeRecording();
  m_session->StopMeasurement();
  return ok;
}
