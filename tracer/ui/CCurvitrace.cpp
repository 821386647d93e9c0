/*
 * Owns the program's preferences, prompt, file chooser, chart and shared state, and wires them
 * into the services handed to the main window. InitInstance must run before Run: it stores the
 * data directories in the state, and it fails when the preferences cannot be opened. Run creates
 * the main window, queues any command-line file and blocks in the window's exec.
 */
#include "tracer/ui/CCurvitrace.h"

#include "common/CDataDirectories.h"
#include "tracer/ui/CCurviDlg.h"
#include "tracer/ui/UnsavedCurveQuestion.h"

#include <QFileInfo>
#include <QThread>

namespace {
constexpr unsigned long kFatalPauseMs = 500;
}  // namespace

CCurvitrace::CCurvitrace() : m_prompt(std::make_unique<CQtPrompt>()), m_files(std::make_unique<CQtFileChooser>()) {
  m_services.m_prefs = &m_prefs;
  m_services.m_prompt = m_prompt.get();
  m_services.m_files = m_files.get();
  m_services.m_chart = &m_chart;
  m_services.m_askUnsaved = &UnsavedCurveQuestion::Ask;
  // Prompts and file choosers put their dialogs over whichever window is named here.
  m_services.m_setDialogOwner = [this](QWidget* owner) {
    m_prompt->SetOwner(owner);
    m_files->SetOwner(owner);
  };
}

CCurvitrace::~CCurvitrace() = default;

bool CCurvitrace::InitInstance() {
  // Without the executable's directory the program still runs; it stays empty.
  char exeDir[CUtil::kPathSize] = {};
  if (CUtil::GetExeDirectory(exeDir) > 0) m_state.m_exeDir = exeDir;
  // On failure a short pause comes before the fatal message, and the directories are never set up.
  if (!m_prefs.Open()) {
    QThread::msleep(kFatalPauseMs);
    m_prompt->Message("Could not Write to Windows Register Data Base", "FATAL ERROR", CPrompt::kError);
    return false;
  }
  SetUpDirectories();
  return true;
}

void CCurvitrace::SetUpDirectories() {
  CDataDirectories directories(m_prefs, m_state.m_exeDir.c_str());
  m_state.m_installDataDir = directories.InstallDataDir();
  m_state.m_calibDir = directories.Resolve(CDataDirectories::kCalibFiles);
  m_state.m_graphicsDir = directories.Resolve(CDataDirectories::kGraphics);
  m_state.m_helpPath = CDataDirectories::FindHelpFile(m_state.m_exeDir.c_str(), "Curvitrace.html");
}

int CCurvitrace::Run(const QStringList& files) {
  m_dialog = std::make_unique<CCurviDlg>(m_state, m_services);
  if (!files.isEmpty()) m_dialog->OpenAtStart(QFileInfo(files.first()).absoluteFilePath());
  m_services.SetDialogOwner(m_dialog.get());
  return m_dialog->exec();
}
