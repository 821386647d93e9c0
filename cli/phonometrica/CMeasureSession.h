#pragma once
// One measurement from the command line, run as the start button runs it:
// clear the curve and the analysis, open the input, start the sweep; then
// wait for the measurement-complete notification and stop as the stop
// command does.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/CMeasurementSession.h"
#include "audio/MeasurementEngine.h"
#include "cli/phonometrica/CPointsCsv.h"
#include "curve/ResponseCurve.h"

class CMeasureSession : private IMeasurementListener {
 public:
  struct CSettings {
    std::string m_input;   // empty: the first input
    std::string m_output;  // empty: the default output
    double m_fMin = 20.0;
    double m_fMax = 20000.0;
    double m_gainDb = 0.0;
    bool m_fast = false;
    int32_t m_chordTimeoutMs = 60000;
    int32_t m_repeat = 1;  // sweeps back to back
    // The input channel (1 or 2) that carries the electrical reference; 0: none.
    int32_t m_referenceChannel = 0;
  };

  explicit CMeasureSession(const CSettings& settings);
  ~CMeasureSession();

  // Runs the measurement; false with Error() set when it could not be done.
  bool Run();
  const std::string& Error() const { return m_error; }
  bool Simulated() const { return m_simulated; }
  const CMeasurementSession& Session() const { return *m_session; }
  const ResponseCurve& Graph() const { return *m_graph; }
  // The points measured (0..1001).
  int32_t PointCount() const { return m_graph->PointCount(); }
  // Once Run has returned: false when the measurement ran whole; else where it
  // was cut short (a failure after some points, or the sound gone for good
  // before the sweep's end) and why.
  bool FindCut(CPointsCsv::CCut& cut);
  // Once Run has returned: the dropout and clipping warnings, one line each.
  std::vector<std::string> HealthWarnings() const;

 private:
  void OnMeasurementComplete() override;
  void OnDeviceLost(const CDeviceResult& result) override;
  bool ChooseDevices();
  bool Fail(const CDeviceResult& result);
  bool WaitForEnd();
  // The chosen output when it is no longer listed (removed since); "" otherwise.
  std::string GoneOutput();
  bool WaitForRepeats();

  CSettings m_settings;
  bool m_simulated = false;
  std::unique_ptr<MeasurementEngine> m_engine;
  std::unique_ptr<ResponseCurve> m_graph;
  std::unique_ptr<CMeasurementSession> m_session;
  std::mutex m_lock;
  std::condition_variable m_ended;
  std::atomic<int32_t> m_complete{0};
  std::atomic<int32_t> m_lostCode{0};
  bool m_playbackStopped = false;  // the measurement ended before its last point: the output stopped
  std::string m_error;
};
