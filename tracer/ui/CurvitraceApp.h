#pragma once
// Curvitrace's application object: starts the program and owns, for its whole
// life, the preferences, the chart, the dialogs' services and the main window.
#include <QStringList>
#include <memory>

#include "common/CPreferences.h"
#include "common/CUtil.h"
#include "common/ui/CQtFileChooser.h"
#include "common/ui/CQtPrompt.h"
#include "tracer/chart/CTraceChart.h"
#include "tracer/ui/TracerServices.h"
#include "tracer/ui/TracerState.h"

class TracerWindow;

class CurvitraceApp {
 public:
  CurvitraceApp();
  ~CurvitraceApp();

  // Directories, preferences and help; false after the fatal message when the
  // preferences cannot be written.
  bool InitInstance();
  // Shows the main window, opening the first of files as if it were dropped on
  // it; returns the window's result once it closes.
  int Run(const QStringList& files = {});

  TracerState& State() { return m_state; }
  TracerWindow* MainWindow() { return m_dialog.get(); }
  CPrompt& Prompt() { return *m_prompt; }

 private:
  // The calibration and picture directories and the help file.
  void SetUpDirectories();

  CPreferences m_prefs;
  CUtil m_util;
  CTraceChart m_chart;
  std::unique_ptr<CQtPrompt> m_prompt;
  std::unique_ptr<CQtFileChooser> m_files;
  TracerState m_state;
  TracerServices m_services;
  std::unique_ptr<TracerWindow> m_dialog;
};
