/*
 * Implements the application object's start-up and the program's entry point. Main creates the Qt
 * application, a prompt and the application object with an audio backend, and runs StartUp. It
 * then builds the file chooser, the print setup and the main window, and runs the window until it
 * closes. StartUp finds the executable directory, opens the preferences, resolves the data
 * directories and attaches the calibrations to the preferences, graph and prompt. A failure at any
 * step shows a fatal message and ends the run before the window exists.
 */
#include "app/CPhonometApp.h"

#include "app/CPhonometDlg.h"
#include "audio/CAudioBackend.h"
#include "common/CDataDirectories.h"
#include "common/ui/CQtFileChooser.h"
#include "common/ui/CQtPrompt.h"
#include "graph/CQtPrintSetup.h"

#include <QApplication>
#include <QThread>

namespace {
constexpr unsigned long kFatalPauseMs = 500;
constexpr unsigned long kKeysPauseMs = 50;
const char* const kFatalTitle = "FATAL ERROR";
const char* const kHelpFile = "Phonometrica.html";

void Fatal(CPrompt& prompt, const char* text) {
  QThread::msleep(kFatalPauseMs);
  prompt.Message(text, kFatalTitle, CPrompt::kError);
}
}  // namespace

CPhonometApp::CPhonometApp(std::unique_ptr<CAudioDevice> device)
    : m_engine(std::make_unique<MeasurementEngine>(std::move(device))), m_painter(m_graph) {}

CPhonometApp::~CPhonometApp() = default;

bool CPhonometApp::StartUp(CPrompt& prompt) {
  if (CUtil::GetExeDirectory(m_state.m_exeDir) <= 0 || m_state.m_exeDir[0] == '\0') {
    Fatal(prompt, "Could not get current executable directory");
    return false;
  }
  const bool open = m_prefs.Open();
  QThread::msleep(kKeysPauseMs);
  if (!open) {
    Fatal(prompt, "Could not write the preferences file QZ/Phonometrica.conf in the configuration folder (~/.config)");
    return false;
  }
  ResolveDirectories();
  m_micro.Attach(&m_prefs, &m_graph, &prompt);
  return true;
}

void CPhonometApp::ResolveDirectories() {
  CDataDirectories dirs(m_prefs, m_state.m_exeDir);
  CUtil::CopyText(m_state.m_installDataDir, dirs.InstallDataDir().c_str());
  const std::string calibDir = dirs.Resolve(CDataDirectories::kCalibFiles);
  char storedCalibDir[CUtil::kPathSize];
  // The stored calibration directory is read separately, with an empty fallback when the key is
  // missing, so the calibrations get both it and the resolved default.
  m_prefs.GetString(storedCalibDir, CDataDirectories::kCalibFiles.name, "");
  m_micro.SetStartDirectory(calibDir.c_str(), storedCalibDir);
  CUtil::CopyText(m_state.m_wavPath, dirs.Resolve(CDataDirectories::kWav).c_str());
  dirs.Resolve(CDataDirectories::kCurves);  // Save Curve reads its preference itself
  CUtil::CopyText(m_state.m_helpPath, CDataDirectories::FindHelpFile(m_state.m_exeDir, kHelpFile).c_str());
}

int CPhonometApp::Main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Phonometrica"));
  QApplication::setOrganizationName(QStringLiteral("QZ"));
  CQtPrompt prompt;
  CPhonometApp app(CAudioBackend::Create(false));
  // Exit code 1 when start-up fails; the fatal message has already been shown.
  if (!app.StartUp(prompt)) return 1;
  CQtFileChooser files;
  CQtPrintSetup print;
  CPhonometDlg window(app, CDialogServices{prompt, files, print});
  // The prompt and chooser get the window as owner only now, so messages shown during StartUp have
  // no owner window.
  prompt.SetOwner(&window);
  files.SetOwner(&window);
  window.exec();
  return 0;
}
