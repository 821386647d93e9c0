#pragma once
// The application object of Phonometrica: owns every long-lived object for the
// whole run, finds the data directories and runs the main window.
#include "app/AppState.h"
#include "audio/MeasurementEngine.h"
#include "calibration/MicrophoneCalibrations.h"
#include "common/CPreferences.h"
#include "common/CUtil.h"
#include "curve/ResponseCurve.h"
#include "graph/CGraphPainter.h"
#include "graph/CPrinter.h"
#include "wave/CWave.h"

#include <functional>
#include <memory>

class CAudioDevice;
class CPrompt;
class MainWindow;

class PhonometricaApp {
 public:
  static constexpr const char* kHelpFile = "Phonometrica.html";

  // The engine runs on device (the sound server's devices or the simulated pair).
  explicit PhonometricaApp(std::unique_ptr<CAudioDevice> device);
  ~PhonometricaApp();
  PhonometricaApp(const PhonometricaApp&) = delete;
  PhonometricaApp& operator=(const PhonometricaApp&) = delete;

  // Executable directory, preferences, data directories and help file. On a
  // failure the reason has been shown and false is returned.
  bool StartUp(CPrompt& prompt);

  // The data directories and the help file (the preferences are open).
  void ResolveDirectories();

  // The whole program: start-up, then the main window until it closes.
  // shown, when given, is called once the window has been shown (benchmarks).
  static int Main(int argc, char** argv, const std::function<void(MainWindow&)>& shown = nullptr);

  // Owned objects, built in this order and destroyed in reverse.
  CUtil m_util;
  CPreferences m_prefs;
  ResponseCurve m_graph;
  std::unique_ptr<MeasurementEngine> m_engine;
  CWave m_wave;
  CPrinter m_printer;
  MicrophoneCalibrations m_micro;
  AppState m_state;
  CGraphPainter m_painter;
};
