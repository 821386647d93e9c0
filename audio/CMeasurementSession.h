#pragma once
// The one door to the engine: choose and open the devices, start a
// measurement or the replay of a recording, analyse a recording offline, stop,
// and read the state, the recording and the health of the last measurement.
// The window, the command line and the window-less replay all use it; none of
// them reaches the engine's parts.
//
// Threads: every call comes from one controlling thread (the interface thread
// in the window), except the ones marked "any thread". The listener hears from
// the engine's threads: it must hand the work on (queue it to the interface
// thread, or wake a waiting thread) and return at once, never waiting for the
// controlling thread.

#include <cstdint>
#include <string>

#include "audio/CDeviceResult.h"
#include "audio/CMeasurementHealth.h"
#include "audio/DeviceLock.h"
#include "common/CBulkMemory.h"

class ResponseCurve;
class MeasurementEngine;

class IMeasurementListener {
 public:
  // Producer thread: a point was added to the curve.
  virtual void OnPointAdded() {}
  // Producer thread: the curve is full and the recording frozen.
  virtual void OnMeasurementComplete() {}
  // Playback thread: the loaded recording is used up; its samples are freed.
  virtual void OnReplayEnded() {}
  // Capture or playback thread, as it leaves: the input or the output failed
  // (device or server gone).
  virtual void OnDeviceLost(const CDeviceResult& /*result*/) {}

 protected:
  ~IMeasurementListener() = default;
};

enum class ESessionState { Idle, InputOpen, Measuring, Replaying };

class CMeasurementSession {
 public:
  // Makes `graph` the curve the engine feeds and hooks the engine's and the
  // curve's notifications; both outlive the session.
  CMeasurementSession(MeasurementEngine& engine, ResponseCurve& graph, IMeasurementListener* listener);
  ~CMeasurementSession();
  CMeasurementSession(const CMeasurementSession&) = delete;
  CMeasurementSession& operator=(const CMeasurementSession&) = delete;

  // Pauses after opening the input, starting the playback and stopping, which
  // let a capture thread and a window catch up; a window-less replay needs none.
  void SetSettlePauses(bool on) { m_settlePauses = on; }
  // How a second measurement refused the devices names this program.
  void SetProgramName(const char* name) { m_deviceLock.SetProgram(name); }

  // ---- devices -------------------------------------------------------------
  CDeviceResult ListInputs(int32_t& count);
  // The output list with the default-output entry last; at most `limit`.
  int32_t ListOutputs(int32_t limit);
  // "" past the lists' ends.
  const char* InputNameAt(int32_t index) const;
  const char* OutputNameAt(int32_t index) const;
  // The listed input `index`; fails when it names no listed input.
  CDeviceResult ChooseInput(int32_t index, int32_t listed);
  // Output entry `entry` of the list; the last entry, and -1, the default.
  void ChooseOutput(int32_t entry);
  // The choice as stored (a name that may not be listed yet).
  void PresetInput(int32_t index, const char* name);
  void PresetOutput(const char* name);
  const char* InputName() const;
  const char* OutputName() const;
  // Any thread.
  void SetInputGain(double gain);
  double InputGain() const;
  // The gain for a level in dB.
  static double GainOfDb(double db);
  // Master volume of the chosen output, 0..1 (interface thread).
  bool SetOutputVolume(float level);
  bool GetOutputVolume(float& level);
  // A report on the sound server and its devices; false when there is none.
  bool DescribeDevices(std::string& text);
  // The sound server's own explanation of the last failure ("" when none).
  std::string ServerMessage() const;
  // The failure OnDeviceLost reported, from its Code(): the input or the
  // output that failed, named, and how far the measurement had come.
  CDeviceResult InputFailure(int32_t code) const;

  // ---- measurement and replay ---------------------------------------------
  // The measurement signal for [fMin, fMax] (CLI's signal output): its length,
  // 0 for a range that makes none; the samples stay until the next build.
  int32_t BuildSignal(double fMin, double fMax);
  const int16_t* Signal() const;
  // Clears the curve and the analysis for a new measurement or replay.
  void Clear();
  // The input channel (1 or 2) that carries the electrical reference, a
  // loopback of the output; 0: none, the measurement as without one. Taken
  // at the next OpenInput.
  void SetReferenceChannel(int32_t channel);
  // Opens the chosen input and starts its capture thread.
  CDeviceResult OpenInput();
  // Stops the capture thread, closes the input and clears the level meter.
  void CloseInput();
  // Claims the chosen output and input for this measurement (refused while
  // another measurement of this user holds either), builds the sweep, opens
  // the output and starts it; the input is open. StopMeasurement frees them.
  // `repeat` sweeps are played back to back.
  CDeviceResult StartMeasurement(double fMin, double fMax, int32_t repeat = 1);
  // Controlling thread, once the measurement is complete (the curve, made
  // from the first sweep, is full): true when the recording holds every
  // repeated sweep, at once for one; its length is then fixed there.
  bool RepeatsRecorded();
  // Ends a running sweep; the output closes on its own shortly after.
  void StopSweep();
  // StopSweep, CloseInput, the recording moved to the start of its ring and
  // the devices freed for other measurements.
  void StopMeasurement();
  // Keeps what was recorded so far as the recording (the input was lost).
  void FreezeRecording();
  // Hands the engine a recording to replay (none may be playing).
  void LoadRecording(CBulkArray<int16_t> samples, int32_t count);
  // Plays the loaded recording from its start into the analysis.
  CDeviceResult StartReplay();
  // Ends a replay: the playback thread has stopped before the samples go.
  void EndReplay();
  // EndReplay, then the loaded samples freed.
  void FreeRecording();
  // Analyses `count` samples of a recording on this thread, without a device:
  // the same points as a replay, until the curve is full or they are used up.
  // Clear first.
  void AnalyseRecording(const int16_t* samples, int32_t count);

  // ---- state (any thread) ----------------------------------------------------
  ESessionState State() const;
  bool Measuring() const;
  bool Replaying() const;
  bool OutputOpen() const;
  bool PlaybackThreadExists() const;
  bool CaptureThreadExists() const;
  // A recording is loaded for replay.
  bool RecordingLoaded() const;
  // Any device open or any engine thread alive.
  bool AnythingRuns() const;
  // The detector has found the measurement signal.
  bool SignalDetected() const;
  // The frozen recording: SavedLength() samples from Recording().
  const int16_t* Recording() const;
  int32_t SavedLength() const;
  // The reference channel of the frozen recording, as long; null without one.
  const int16_t* ReferenceRecording() const;
  // Dropouts and clipping of the live measurement running or last run.
  const CMeasurementHealth& Health() const;
  // Clears them before a start, so that nothing of the last one shows.
  void ResetHealth();
  // The level meter's reading (see MeasurementCore::TakePeaks).
  void TakePeaks(int32_t& left, int32_t& right);

 private:
  static void PointAdded(void* context);
  static void CurveFull(void* context);
  static void ReplayEnded(void* context);
  static void DeviceLost(void* context, DeviceError error);
  CDeviceResult OpenOutput();
  // The devices' locks for a measurement; a failure names the device refused.
  CDeviceResult ClaimDevices();
  // A failed step naming the chosen input or output, with the server's explanation.
  CDeviceResult InputStepFailure(EDeviceStep step, DeviceError error) const;
  CDeviceResult OutputStepFailure(EDeviceStep step, DeviceError error) const;
  void Settle(int32_t ms) const;

  MeasurementEngine& m_engine;
  ResponseCurve& m_graph;
  IMeasurementListener* m_listener;
  bool m_settlePauses = true;
  DeviceLock m_deviceLock;
  int32_t m_repeatTarget = 0;  // recorded samples that hold every repeated sweep; 0: not known yet
};
