/*
 * Owns an engine, a curve and a session built on both, with settle pauses off, and runs
 * AnalyseRecording and then StopMeasurement on the calling thread.
 */
#include "audio/CReplaySession.h"

#include "audio/MeasurementEngine.h"

CReplaySession::CReplaySession()
    : m_engine(std::make_unique<MeasurementEngine>(nullptr)),
      m_graph(std::make_unique<ResponseCurve>()),
      m_session(std::make_unique<CMeasurementSession>(*m_engine, *m_graph, nullptr)) {
  m_session->SetSettlePauses(false);
}

CReplaySession::~CReplaySession() {
  // The session is reset first because it refers to the engine and the curve.
  m_session.reset();
  m_engine.reset();
  m_graph.reset();
}

bool CReplaySession::Run(const int16_t* samples, int32_t count) {
  m_error.clear();
  // The curve is cleared before the empty check, so a refused run also leaves it empty.
  m_session->Clear();
  if (samples == nullptr || count <= 0) {
    m_error = "the recording holds no samples";
    return false;
  }
  m_session->AnalyseRecording(samples, count);
  m_session->StopMeasurement();
  return true;
}
