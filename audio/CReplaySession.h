#pragma once
// The replay of a loaded recording without a window: the samples go through the
// engine's playback thread on the simulated output in fast mode, and every sample
// enters the analysis as a replayed frame, exactly as a replay from the window does.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "audio/CAudio.h"
#include "audio/CMeasurementSession.h"
#include "common/CBulkMemory.h"
#include "curve/ResponseCurve.h"

class CReplaySession : private IMeasurementListener {
 public:
  CReplaySession();
  ~CReplaySession();
  CReplaySession(const CReplaySession&) = delete;
  CReplaySession& operator=(const CReplaySession&) = delete;

  // Replays `count` samples until the curve is full or they are used up;
  // false, with Error() set, when the replay could not run.
  bool Run(CBulkArray<int16_t> samples, int32_t count);
  const std::string& Error() const { return m_error; }
  const CAudio& Audio() const { return *m_audio; }
  const ResponseCurve& Graph() const { return *m_graph; }
  int32_t PointCount() const { return m_graph->PointCount(); }

 private:
  void OnMeasurementComplete() override;
  void OnReplayEnded() override;
  void Notify(std::atomic<int32_t>& flag);
  bool WaitForEnd(int32_t sampleCount);

  std::unique_ptr<CAudio> m_audio;
  std::unique_ptr<ResponseCurve> m_graph;
  std::unique_ptr<CMeasurementSession> m_session;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::atomic<int32_t> m_curveFull{0};
  std::atomic<int32_t> m_samplesUsed{0};
  std::string m_error;
};
