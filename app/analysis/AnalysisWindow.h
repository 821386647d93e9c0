#pragma once
// The Analysis window: the measurements in a list, and views of their
// deconvolved responses (level and phase), impulse responses with the gate,
// the distortion of the selected one, and the views derived from the impulse
// response (group delay, minimum and excess phase, decay, spectrogram). The
// expensive deconvolution runs on the worker; the cheap build of the
// responses reruns on every change of the options, so that dragging the gate
// updates the curves at once. Only the tab shown is drawn; the derived views
// are worked out off the interface thread when their tab is opened. The
// measurements are saved and opened again as one project file.
#include "analysis/CResponseBuilder.h"
#include "app/analysis/AnalysisMeasurement.h"
#include "app/analysis/AnalysisWorker.h"
#include "app/analysis/DerivedViews.h"
#include "app/analysis/ResponseRebuild.h"
#include "common/CalibrationText.h"

#include <QFutureWatcher>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AnalysisPlot;
class ImpedancePage;
class MeasurementList;
class CPreferences;
class CQtFileChooser;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QTabWidget;
struct CDeconvolution;

class AnalysisWindow : public QWidget {
  Q_OBJECT
 public:
  enum class EView { Response, Impulse, Distortion, GroupDelay, MinimumPhase, Decay, Spectrogram, Impedance };
  static constexpr int kViews = 8;
  enum class EExport { Frd, Csv, Distortion, ImpulseWav, Png, Svg, ViewCsv, Zma, DriverJson };
  static constexpr int32_t kSmoothings[] = {0, 48, 24, 12, 6, 3, 1};  // 1/N octave, 0: none

  // prefs may be null (no remembered geometry).
  explicit AnalysisWindow(CPreferences* prefs, QWidget* parent = nullptr);
  ~AnalysisWindow() override;

  // owner's analysis window, made on first use and shown; activated (given
  // the focus) only when asked for, not when it opens after a measurement.
  static AnalysisWindow* Show(QWidget* owner, CPreferences* prefs, bool activate);

  // A WAV file loaded with the checks of Load Audio File, analysed off this thread.
  int AddRecording(const QString& path);
  // A measurement just made: the mono 16-bit samples at 48000 Hz, the sweep's
  // range and the sweeps played back to back (averaged as a saved file's are).
  int AddSamples(const QString& name, std::vector<int16_t> samples, double fMin, double fMax, int32_t sweeps = 1);
  // A measurement cut short (its output or the sound server gone): listed in
  // red with the reason, never analysed or drawn as a whole one.
  int AddCut(const QString& name, const QString& reason);
  // The microphone the next measurements (AddSamples) are made with; an
  // empty name: none. A recording loaded from a file uses the one its tags name.
  bool SetCalibration(const QString& path, const QString& name);
  // Where the microphones' calibration files are looked for (by default the
  // folder the preferences name); the list's choices are read again.
  void SetCalibrationFolder(const QString& folder);
  // One measurement's calibration: as recorded, none, or a microphone of the folder.
  bool ChooseCalibration(int id, RecordingCalibration::ESource source, const QString& microphone);

  // The measurements ids averaged into a new one, listed after them (vector or
  // power, as MeasurementAverage decides; its name and tool tip say which).
  // Its id, or 0 with a one-line reason.
  int Average(const std::vector<int>& ids, QString& error);

  // The measurements as one project file; false with a one-line reason.
  bool SaveProject(const QString& path, QString& error);
  // The list replaced by a project's measurements, its options taken; false
  // with a one-line reason and the list as it was.
  bool OpenProject(const QString& path, QString& error);

  void SetGateMs(double ms);
  void SetSmoothing(int32_t fraction);
  void SetCalibrationApplied(bool on);
  void SetPhaseShown(bool on);
  void SetView(EView view);
  // The band the minimum phase is taken over; 0: the response's range.
  void SetMinimumPhaseBand(double fromHz, double toHz);
  CResponseOptions Options() const;

  MeasurementList& List() { return *m_list; }
  ImpedancePage& Impedance() { return *m_impedance; }
  AnalysisPlot& Plot(EView view);
  // Analysing a recording, rebuilding the responses for new options, or working out a view.
  bool Busy() const;
  // The selected measurement's response or the current view to path.
  bool Export(EExport kind, const QString& path, QString& error);

 signals:
  void AnalysisDone();  // nothing left to analyse or rebuild

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* MakeToolBar();
  QWidget* MakeExportButton();
  QWidget* MakeBandBar();
  void AddTab(EView view, QWidget* page, const QString& title);
  void OnFinished(int id, const AnalysisWorker::Result& result);
  AnalysisWorker::JobOptions MakeJobOptions() const;
  void Rebuild();
  void OnRebuilt(const QList<ResponseRebuild::Result>& results);
  void BuildSelectedDistortion();
  void Build(AnalysisMeasurement& m, const AnalysisMeasurement* selected, const CResponseOptions& options);
  // The tab shown is drawn now; the others when they are next shown.
  void RefreshViews();
  void RefreshView(EView view);
  void RefreshResponse();
  void RefreshImpulse();
  void RefreshDistortion();
  void StartDerived(EView view);
  void OnDerived();
  // Waits for a derived view under way and shows it.
  void FinishDerived();
  EView CurrentView() const;
  const RecordingCalibration::Microphones& Microphones() const;
  void ScanMicrophones();
  const CCalibrationPoints* CalibrationOf(const AnalysisMeasurement& m) const;
  struct FileStep {
    bool m_save;
    const char* m_key;  // the preference holding the folder last used
    const char* m_extension;
    QString m_offered;         // a name, or a pattern such as "*.wav"
    QString m_failed, m_done;  // the status line's words before the reason or the path
  };
  void WithFile(const FileStep& how, const std::function<bool(const QString&, QString&)>& step);
  void AskSaveProject();
  void AskOpenProject();
  void RefreshBusy();
  void AskRecording();
  void AverageSelected();
  void AskImpedance();
  void OnImpedance();
  void AskExport(EExport kind);
  void OnGateDragged(int index, double x);
  // The status line's text; about: the measurement it is about (0: none), so
  // that removing that measurement clears it.
  void ShowStatus(const QString& text, int about = 0);
  void RestoreGeometry();
  void StoreGeometry();

  CPreferences* m_prefs;
  AnalysisWorker* m_worker;
  ResponseRebuild* m_rebuild;
  std::unique_ptr<CQtFileChooser> m_files;
  MeasurementList* m_list;
  QTabWidget* m_tabs;
  AnalysisPlot* m_responsePlot;
  AnalysisPlot* m_impulsePlot;
  AnalysisPlot* m_distortionPlot;
  std::array<AnalysisPlot*, kViews> m_plots{};
  std::array<bool, kViews> m_stale{};  // to be drawn again when next shown
  ImpedancePage* m_impedance;
  QFutureWatcher<DerivedViews::Output>* m_derived;
  EView m_derivedView = EView::GroupDelay;  // the view m_derived works out
  bool m_derivedPending = false;            // its result not yet shown
  QByteArray m_derivedCsv;                  // the CSV of the derived view shown
  QDoubleSpinBox* m_bandFrom;
  QDoubleSpinBox* m_bandTo;
  QComboBox* m_smoothing;
  QCheckBox* m_phase;
  QCheckBox* m_calibrated;
  QDoubleSpinBox* m_gate;
  QProgressBar* m_busy;
  QLabel* m_status;
  int m_statusAbout = 0;
  std::string m_microphone;  // the next measurements' microphone
  QString m_calibrationFolder;
  RecordingCalibration::Microphones m_microphones;  // the folder's, as last read
};
