/*
 * Builds the services by pointing them at objects this application owns, then fills the shared
 * state with directories found through the preferences and the executable's location, and finally
 * runs the main window modally. InitInstance must succeed before Run, because it opens the
 * preferences that the directory lookup and the window depend on. One callback sets the owner of
 * both the prompt and the file chooser, so message boxes and file pickers always stack over the
 * same window.
 */
#include "tracer/ui/CurvitraceApp.h"

#include "common/CDataDirectories.h"
#include "common/CalibrationFolders.h"
#include "tracer/ui/TracerWindow.h"
#include "tracer/ui/UnsavedCurveQuestion.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr unsigned long kFatalPauseMs = 500;

// Why the preferences file cannot be written, as the system tells it.
std::string PreferencesProblem() {
  // This object is only used to learn where the native settings file for these names lies; nothing
  // is read or written through it.
  const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "QZ", "Phonometrica");
  const std::string path = settings.fileName().toStdString();
  const QString folder = QFileInfo(settings.fileName()).absolutePath();
  std::string reason = "it cannot be written";
  // Cleared so that an fopen failure that sets no errno keeps the generic reason rather than a
  // stale one.
  errno = 0;
  if (!QDir().mkpath(folder)) {
    reason = "its folder cannot be made";
  } else if (FILE* file = std::fopen(path.c_str(), "a")) {
    std::fclose(file);
  } else if (errno != 0) {
    reason = std::strerror(errno);
  }
  return "Curvitrace cannot write its preferences to " + path + ": " + reason;
}
}  // namespace

CurvitraceApp::CurvitraceApp() : m_prompt(std::make_unique<CQtPrompt>()), m_files(std::make_unique<CQtFileChooser>()) {
  m_services.m_prefs = &m_prefs;
  m_services.m_prompt = m_prompt.get();
  m_services.m_files = m_files.get();
  m_services.m_chart = &m_chart;
  m_services.m_askUnsaved = &UnsavedCurveQuestion::Ask;
  m_services.m_setDialogOwner = [this](QWidget* owner) {
    m_prompt->SetOwner(owner);
    m_files->SetOwner(owner);
  };
}

CurvitraceApp::~CurvitraceApp() = default;

bool CurvitraceApp::InitInstance() {
  // Without the executable's directory the program still runs; it stays empty.
  char exeDir[CUtil::kPathSize] = {};
  if (CUtil::GetExeDirectory(exeDir) > 0) m_state.m_exeDir = exeDir;
  if (!m_prefs.Open()) {
    QThread::msleep(kFatalPauseMs);
    m_prompt->Message(PreferencesProblem().c_str(), "Curvitrace", CPrompt::kError);
    return false;
  }
  SetUpDirectories();
  return true;
}

void CurvitraceApp::SetUpDirectories() {
  CDataDirectories directories(m_prefs, m_state.m_exeDir.c_str());
  m_state.m_installDataDir = directories.InstallDataDir();
  m_state.m_calibDir =
      CalibrationFolders::Find(m_prefs, m_state.m_exeDir.c_str()).m_user;  // saved there, listed by Phonometrica
  m_state.m_graphicsDir = directories.Resolve(CDataDirectories::kGraphics);
  m_state.m_helpPath = CDataDirectories::FindHelpFile(m_state.m_exeDir.c_str(), "Curvitrace.html");
}

int CurvitraceApp::Run(const QStringList& files) {
  m_dialog = std::make_unique<TracerWindow>(m_state, m_services);
  // Only the first file counts. It is made absolute here because the window opens it later, after
  // its first paint.
  if (!files.isEmpty()) m_dialog->OpenAtStart(QFileInfo(files.first()).absoluteFilePath());
  // Set after the window exists, so later prompts and file dialogs hang on the main window.
  m_services.SetDialogOwner(m_dialog.get());
  return m_dialog->exec();
}
