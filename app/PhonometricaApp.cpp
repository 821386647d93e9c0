#include "app/PhonometricaApp.h"

#include "app/MainWindow.h"
#include "audio/CAudioBackend.h"
#include "common/CDataDirectories.h"
#include "common/CalibrationFolders.h"
#include "common/ui/CQtFileChooser.h"
#include "common/ui/CQtPrompt.h"
#include "graph/CQtPrintSetup.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {
constexpr unsigned long kFatalPauseMs = 500;
const char* const kFatalTitle = "Phonometrica cannot start";
// Why the preferences cannot be written, in one line naming their file: the
// system's reason for the file or, when it is not there yet, for the nearest
// folder above it that exists.
std::string PreferencesProblem() {
  const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QZ"),
                           QStringLiteral("Phonometrica"));
  const QString file = settings.fileName();
  QString probe = file;
  while (!QFileInfo::exists(probe) && probe != QDir::rootPath())
    probe = QFileInfo(probe).absolutePath();
  const int failed = ::access(QFile::encodeName(probe).constData(), W_OK) != 0 ? errno : 0;
  const std::string reason = failed != 0 ? std::strerror(failed) : "the file could not be written";
  return "Cannot write the preferences file " + file.toStdString() + ": " + reason;
}

void Fatal(CPrompt& prompt, const char* text) {
  QThread::msleep(kFatalPauseMs);
  prompt.Message(text, kFatalTitle, CPrompt::kError);
}
}  // namespace

PhonometricaApp::PhonometricaApp(std::unique_ptr<CAudioDevice> device)
    : m_engine(std::make_unique<MeasurementEngine>(std::move(device))), m_painter(m_graph) {}

PhonometricaApp::~PhonometricaApp() = default;

bool PhonometricaApp::StartUp(CPrompt& prompt) {
  if (CUtil::GetExeDirectory(m_state.m_exeDir) <= 0 || m_state.m_exeDir[0] == '\0') {
    Fatal(prompt, "Cannot find the folder this program was started from");
    return false;
  }
  if (!m_prefs.Open()) {
    Fatal(prompt, PreferencesProblem().c_str());
    return false;
  }
  ResolveDirectories();
  m_micro.Attach(&m_prefs, &m_graph, &prompt);
  return true;
}

void PhonometricaApp::ResolveDirectories() {
  CDataDirectories dirs(m_prefs, m_state.m_exeDir);
  CUtil::CopyText(m_state.m_installDataDir, dirs.InstallDataDir().c_str());
  // The user's folder and the installed examples are listed together, so a file
  // Curvitrace saves appears beside the examples.
  const CalibrationFolders calib = CalibrationFolders::Find(m_prefs, m_state.m_exeDir);
  m_micro.SetStartDirectory(calib.m_user.c_str(), calib.m_user.c_str());
  m_micro.SetExampleFolders(calib.m_examples);
  CUtil::CopyText(m_state.m_wavPath, dirs.Resolve(CDataDirectories::kWav).c_str());
  dirs.Resolve(CDataDirectories::kCurves);  // Save Curve reads its preference itself
  CUtil::CopyText(m_state.m_helpPath, CDataDirectories::FindHelpFile(m_state.m_exeDir, kHelpFile).c_str());
}

int PhonometricaApp::Main(int argc, char** argv, const std::function<void(MainWindow&)>& shown) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Phonometrica"));
  QApplication::setOrganizationName(QStringLiteral("QZ"));
  CQtPrompt prompt;
  PhonometricaApp app(CAudioBackend::Create(false));
  if (!app.StartUp(prompt)) return 1;
  CQtFileChooser files;
  CQtPrintSetup print;
  MainWindow window(app, DialogServices{prompt, files, print});
  prompt.SetOwner(&window);
  files.SetOwner(&window);
  // The Analysis and help windows close with the main one.
  QApplication::setQuitOnLastWindowClosed(false);
  QObject::connect(&window, &MainWindow::Closed, &application, &QApplication::quit);
  window.show();
  if (shown) shown(window);
  return QApplication::exec();
}
