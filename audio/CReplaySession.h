#pragma once
// The analysis of a loaded recording without a window and without a device:
// the samples are fed to the measurement core on the calling thread, exactly
// as a replay feeds them, so the points are the replay's, bit for bit.
#include <cstdint>
#include <memory>
#include <string>

#include "audio/CMeasurementSession.h"
#include "common/CBulkMemory.h"
#include "curve/ResponseCurve.h"

class MeasurementEngine;

class CReplaySession {
 public:
  CReplaySession();
  ~CReplaySession();
  CReplaySession(const CReplaySession&) = delete;
  CReplaySession& operator=(const CReplaySession&) = delete;

  // Analyses `count` samples until the curve is full or they are used up;
  // false, with Error() set, when there was nothing to analyse.
  bool Run(const int16_t* samples, int32_t count);
  // The same, for samples the caller hands over.
  bool Run(CBulkArray<int16_t> samples, int32_t count) { return Run(samples.get(), count); }
  const std::string& Error() const { return m_error; }
  const CMeasurementSession& Session() const { return *m_session; }
  const ResponseCurve& Graph() const { return *m_graph; }
  int32_t PointCount() const { return m_graph->PointCount(); }

 private:
  std::unique_ptr<MeasurementEngine> m_engine;
  std::unique_ptr<ResponseCurve> m_graph;
  std::unique_ptr<CMeasurementSession> m_session;
  std::string m_error;
};
