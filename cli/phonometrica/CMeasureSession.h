#pragma once
// One measurement from the command line, run exactly as the start button
// does: clear the curve, reset the analysis, open the input, build the signal,
// open the output and start the playback, set m_measuring; then wait for the
// measurement-complete notification and stop as the stop command does.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "audio/CAudio.h"
#include "graph/CGraphical.h"

class CMeasureSession {
public:
  struct CSettings {
    std::string m_input;   // empty: the first input
    std::string m_output;  // empty: the default output
    double m_fMin = 20.0;
    double m_fMax = 20000.0;
    double m_gainDb = 0.0;
    bool m_fast = false;
    int32_t m_chordTimeoutMs = 60000;
  };

  explicit CMeasureSession(const CSettings& settings);
  ~CMeasureSession();

  // Runs the measurement; false with Error() set when it could not be done.
  bool Run();
  const std::string& Error() const { return m_error; }
  bool Simulated() const { return m_simulated; }
  const CAudio& Audio() const { return *m_audio; }
  const CGraphical& Graph() const { return *m_graph; }
  // The points measured (0..1001).
  int32_t PointCount() const { return m_graph->PointCount(); }

private:
  static void OnCurveFull(void* context);
  bool ChooseDevices();
  bool OpenInputDevice();
  bool OpenOutputDevice();
  bool StartSweep();
  bool WaitForEnd();
  void StopMeasurement();

  CSettings m_settings;
  bool m_simulated = false;
  std::unique_ptr<CAudio> m_audio;
  std::unique_ptr<CGraphical> m_graph;
  std::mutex m_lock;
  std::condition_variable m_ended;
  std::atomic<int32_t> m_complete{0};
  std::string m_error;
};
