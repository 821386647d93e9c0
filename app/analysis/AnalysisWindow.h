#pragma once
// The Analysis window: the measurements in a list, and views of their
// deconvolved responses (level and phase), impulse responses with the gate,
// and the distortion of the selected one. The expensive deconvolution runs
// on the worker; the cheap build of the responses reruns on every change of
// the options, so that dragging the gate updates the curves at once.
#include "analysis/CResponseBuilder.h"
#include "app/analysis/AnalysisMeasurement.h"
#include "app/analysis/AnalysisWorker.h"
#include "app/analysis/ResponseRebuild.h"
#include "common/CalibrationText.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class AnalysisPlot;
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
  enum class EView { Response, Impulse, Distortion };
  enum class EExport { Frd, Csv, Distortion, ImpulseWav, Png, Svg };
  static constexpr int32_t kSmoothings[] = {0, 48, 24, 12, 6, 3, 1};  // 1/N octave, 0: none
  static constexpr double kImpulseLeadMs = 5.0;                       // shown before the peak
  static constexpr double kImpulseShownMs = 200.0;                    // shown after it

  // prefs may be null (no remembered geometry).
  explicit AnalysisWindow(CPreferences* prefs, QWidget* parent = nullptr);
  ~AnalysisWindow() override;

  // owner's analysis window, made on first use and shown; activated (given
  // the focus) only when asked for, not when it opens after a measurement.
  static AnalysisWindow* Show(QWidget* owner, CPreferences* prefs, bool activate);

  // A WAV file loaded with the checks of Load Audio File, analysed off this thread.
  int AddRecording(const QString& path);
  // A measurement just made: the mono 16-bit samples at 48000 Hz and the sweep's range.
  int AddSamples(const QString& name, std::vector<int16_t> samples, double fMin, double fMax);
  // A measurement cut short (its output or the sound server gone): listed in
  // red with the reason, never analysed or drawn as a whole one.
  int AddCut(const QString& name, const QString& reason);
  // The microphone's calibration file; an empty path: none.
  bool SetCalibration(const QString& path, const QString& name);

  void SetGateMs(double ms);
  void SetSmoothing(int32_t fraction);
  void SetCalibrationApplied(bool on);
  void SetPhaseShown(bool on);
  void SetView(EView view);
  CResponseOptions Options() const;

  MeasurementList& List() { return *m_list; }
  AnalysisPlot& Plot(EView view);
  // Analysing a recording or rebuilding the responses for new options.
  bool Busy() const;
  // The selected measurement's response or the current view to path.
  bool Export(EExport kind, const QString& path, QString& error);

 signals:
  void AnalysisDone();  // nothing left to analyse or rebuild

 protected:
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* MakeToolBar();
  QWidget* MakeExportButton();
  void OnFinished(int id, const AnalysisWorker::Result& result);
  AnalysisWorker::JobOptions MakeJobOptions() const;
  void Rebuild();
  void OnRebuilt(const QList<ResponseRebuild::Result>& results);
  void BuildSelectedDistortion();
  void Build(AnalysisMeasurement& m, const AnalysisMeasurement* selected, const CResponseOptions& options);
  void RefreshViews();
  void RefreshResponse();
  void RefreshImpulse();
  void RefreshDistortion();
  void RefreshBusy();
  void AskRecording();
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
  QComboBox* m_smoothing;
  QCheckBox* m_phase;
  QCheckBox* m_calibrated;
  QDoubleSpinBox* m_gate;
  QProgressBar* m_busy;
  QLabel* m_status;
  int m_statusAbout = 0;
  std::shared_ptr<const CCalibrationPoints> m_calibration;  // null: none
};
