#pragma once
// The application object of Phonometrica: owns every long-lived object for the
// whole run, finds the data directories and runs the main window.
#include "app/CAppState.h"
#include "audio/MeasurementEngine.h"
#include "calibration/MicrophoneCalibrations.h"
#include "common/CPreferences.h"
#include "common/CUtil.h"
#include "curve/ResponseCurve.h"
#include "graph/CGraphPainter.h"
#include "graph/CPrinter.h"
#include "wave/CWave.h"

#include <memory>

class CAudioDevice;
class CPrompt;

class CPhonometApp {
 public:
  // The engine runs on device (the sound server's devices or the simulated pair).
  explicit CPhonometApp(std::unique_ptr<CAudioDevice> device);
  ~CPhonometApp();
  CPhonometApp(const CPhonometApp&) = delete;
  CPhonometApp& operator=(const CPhonometApp&) = delete;

  // Executable directory, preferences, data directories and help file. On a
  // failure the "FATAL ERROR" message has been shown and false is returned.
  bool StartUp(CPrompt& prompt);

  // The data directories and the help file (the preferences are open).
  void ResolveDirectories();

  // The whole program: start-up, then the main window until it closes.
  static int Main(int argc, char** argv);

  // Owned objects, built in this order and destroyed in reverse.
  CUtil m_util;
  CPreferences m_prefs;
  ResponseCurve m_graph;
  std::unique_ptr<MeasurementEngine> m_engine;
  CWave m_wave;
  CPrinter m_printer;
  MicrophoneCalibrations m_micro;
  CAppState m_state;
  CGraphPainter m_painter;
};
