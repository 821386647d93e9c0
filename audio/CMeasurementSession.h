#pragma once
// The one procedure that drives the engine: choose and open the devices,
// start a measurement or the replay of a recording, stop, and ask the state.
// The window, the command line and the window-less replay all use it; none of
// them touches the engine's fields.
//
// Threads: every call comes from one controlling thread (the interface thread
// in the window). The listener hears from the engine's threads: it must hand
// the work on (queue it to the interface thread, or wake a waiting thread) and
// return at once, never waiting for the controlling thread.

#include <cstdint>

#include "audio/CDeviceResult.h"
#include "common/CBulkMemory.h"

class CAudio;
class ResponseCurve;

class IMeasurementListener {
 public:
  // Producer thread: a point was added to the curve.
  virtual void OnPointAdded() {}
  // Producer thread: the curve is full and the recording frozen.
  virtual void OnMeasurementComplete() {}
  // Playback thread: the loaded recording is used up; its samples are freed.
  virtual void OnReplayEnded() {}
  // Capture thread, as it leaves: the input failed (device or server gone).
  virtual void OnDeviceLost(const CDeviceResult& /*result*/) {}

 protected:
  ~IMeasurementListener() = default;
};

enum class ESessionState { Idle, InputOpen, Measuring, Replaying };

class CMeasurementSession {
 public:
  // Makes `graph` the curve the engine feeds and hooks the engine's and the
  // curve's notifications; both outlive the session.
  CMeasurementSession(CAudio& audio, ResponseCurve& graph, IMeasurementListener* listener);
  ~CMeasurementSession();
  CMeasurementSession(const CMeasurementSession&) = delete;
  CMeasurementSession& operator=(const CMeasurementSession&) = delete;

  // Pauses after opening the input, starting the playback and stopping, which
  // let a capture thread and a window catch up; a window-less replay needs none.
  void SetSettlePauses(bool on) { m_settlePauses = on; }

  // ---- devices -------------------------------------------------------------
  CDeviceResult ListInputs(int32_t& count);
  // The output list with the default-output entry last; at most `limit`.
  int32_t ListOutputs(int32_t limit);
  // The listed input `index`; fails when it names no listed input.
  CDeviceResult ChooseInput(int32_t index, int32_t listed);
  // Output entry `entry` of the list; the last entry, and -1, the default.
  void ChooseOutput(int32_t entry);
  // The choice as stored (a name that may not be listed yet).
  void PresetInput(int32_t index, const char* name);
  void PresetOutput(const char* name);
  void SetInputGain(double gain);
  // The gain for a level in dB.
  static double GainOfDb(double db);

  // ---- measurement and replay ---------------------------------------------
  // Clears the curve and the analysis for a new measurement or replay.
  void Clear();
  // Opens the chosen input and starts its capture thread.
  CDeviceResult OpenInput();
  // Stops the capture thread, closes the input and clears the level meter.
  void CloseInput();
  // Builds the sweep, opens the output and starts it; the input is open.
  CDeviceResult StartMeasurement(double fMin, double fMax);
  // Ends a running sweep; the output closes on its own shortly after.
  void StopSweep();
  // StopSweep, CloseInput, and the recording moved to the start of its ring.
  void StopMeasurement();
  // Hands the engine a recording to replay (none may be playing).
  void LoadRecording(CBulkArray<int16_t> samples, int32_t count);
  // Plays the loaded recording from its start into the analysis.
  CDeviceResult StartReplay();
  // Ends a replay: the playback thread has stopped before the samples go.
  void EndReplay();
  // EndReplay, then the loaded samples freed.
  void FreeRecording();

  ESessionState State() const;
  // Any device open or any engine thread alive.
  bool AnythingRuns() const;
  // The detector has found the measurement signal.
  bool SignalDetected() const;

 private:
  static void PointAdded(void* context);
  static void CurveFull(void* context);
  static void ReplayEnded(void* context);
  static void DeviceLost(void* context, int32_t code);
  CDeviceResult OpenOutput();
  void Settle(int32_t ms) const;

  CAudio& m_audio;
  ResponseCurve& m_graph;
  IMeasurementListener* m_listener;
  bool m_settlePauses = true;
};
