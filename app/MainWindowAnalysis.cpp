// Main window: the Analysis window, opened from the menu and after a
// measurement or a load, with the microphone calibration in use.
#include "app/MainWindow.h"

#include "app/PhonometricaApp.h"
#include "app/analysis/AnalysisWindow.h"
#include "app/analysis/MeasurementList.h"
#include "audio/CHealthWarnings.h"

void MainWindow::OpenAnalysis(const char* recordingPath, bool measured) {
  AnalysisWindow* window = AnalysisWindow::Show(this, &m_app.m_prefs, recordingPath == nullptr && !measured);
  const int32_t selected = m_app.m_micro.SelectedMicrophone();
  const bool applied = m_app.m_micro.CalibrationApplied() && selected >= 0 && selected < m_app.m_micro.Count();
  if (applied) {
    window->SetCalibration(QString::fromStdString(m_app.m_micro.Path(selected)),
                           QString::fromStdString(m_app.m_micro.Name(selected)));
    window->SetCalibrationApplied(true);
  }
  if (recordingPath != nullptr) window->AddRecording(QString::fromUtf8(recordingPath));
  if (measured) {
    const CMeasurementSession& audio = m_session;
    const int32_t count = audio.SavedLength();
    if (count <= 0) return;
    // Numbered by the measurements of this run, whatever else the list holds.
    const QString name = QString("Measurement %1").arg(++m_measurementCount);
    const std::string cut = CHealthWarnings::Cut(audio.Health(), m_range.m_fMin, m_range.m_fMax, "");
    if (!cut.empty()) {
      window->AddCut(name, QString::fromStdString(cut));
      return;
    }
    std::vector<int16_t> samples(audio.Recording(), audio.Recording() + count);
    window->AddSamples(name, std::move(samples), m_range.m_fMin, m_range.m_fMax, RecordedSweeps());
  }
}
