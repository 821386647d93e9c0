/*
 * Builds the analysis window: a measurement list on the left, response, impulse and distortion
 * plots in tabs on the right, and a toolbar for smoothing, phase, calibration, gate and export.
 * Added recordings or samples get an id from the list and go to the worker, which deconvolves them
 * off the interface thread; OnFinished stores each result, keeping the worker's response if the
 * options have not changed since the job started. Changes to smoothing, calibration or gate call
 * Rebuild, which recomputes every ready measurement's response either at once or through
 * CResponseRebuild, whose results arrive in OnRebuilt. Harmonics are built only for the selected
 * measurement, and RefreshViews redraws all three plots from the stored responses. Window geometry
 * is kept in the preferences.
 */
#include "app/analysis/CAnalysisWindow.h"

#include "calibration/CalibrationFile.h"

#include "analysis/CResponseText.h"
#include "app/analysis/CAnalysisExport.h"
#include "app/analysis/CAnalysisPlot.h"
#include "app/analysis/CAnalysisWorker.h"
#include "app/analysis/CMeasurementList.h"
#include "app/analysis/CResponseRebuild.h"
#include "common/CPreferences.h"
#include "common/CUtil.h"
#include "common/ui/CQtFileChooser.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrentMap>

#include <algorithm>
#include <cmath>

namespace {
// The size used when no geometry is stored; RestoreGeometry never goes below 400 by 300.
constexpr int kDefaultWidth = 1100, kDefaultHeight = 650;
// Upper bound of the gate spin box and of a dragged gate marker.
constexpr double kMaxGateMs = CResponseBuilder::kUngatedMs;
// Converts milliseconds to samples at the deconvolution's rate, so a time in ms times this gives a
// sample count.
constexpr double kSamplesPerMs = CDeconvolution::kRate / 1000.0;
// Preference keys in the order of the v[] arrays in RestoreGeometry and StoreGeometry: x, y,
// width, height.
const char* const kGeometryNames[] = {"AnalysisX", "AnalysisY", "AnalysisWidth", "AnalysisHeight"};
// Preference key holding the folder of the last successful export.
const char* const kExportDirectory = "AnalysisExport";
// RefreshDistortion reads entry k-1 for harmonic k, with the fundamental at index 0, so there must
// be at least CDeconvolution::kHarmonics colours.
const QColor kHarmonicColours[] = {Qt::black, QColor(0, 90, 200), QColor(220, 50, 32), QColor(0, 150, 70),
                                   QColor(150, 60, 180)};
const QColor kThdColour(230, 130, 0);

// The menu text and file extension of one export choice.
struct CExportKind {
  const char* m_menu;
  const char* m_extension;
};
// Indexed by the EExport value in MakeExportButton and AskExport, so the entries must stay in the
// enumerators' order.
const CExportKind kExports[] = {
    {"Response as &FRD...", "frd"},         {"Response as &CSV...", "csv"}, {"&Distortion as CSV...", "csv"},
    {"&Impulse response as WAV...", "wav"}, {"View as &PNG...", "png"},     {"View as &SVG...", "svg"},
};

// Only a Ready measurement has a deconvolution and a response to build or draw.
bool Ready(const CAnalysisMeasurement& m) { return m.m_state == CAnalysisMeasurement::EState::Ready; }
}  // namespace

CAnalysisWindow::CAnalysisWindow(CPreferences* prefs, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_prefs(prefs),
      m_worker(new CAnalysisWorker(this)),
      m_rebuild(new CResponseRebuild(this)),
      m_files(std::make_unique<CQtFileChooser>(this)),
      m_list(new CMeasurementList),
      m_tabs(new QTabWidget),
      m_responsePlot(new CAnalysisPlot),
      m_impulsePlot(new CAnalysisPlot),
      m_distortionPlot(new CAnalysisPlot) {
  setWindowTitle("Analysis");
  setObjectName("AnalysisWindow");
  m_responsePlot->SetLogX(true);
  m_responsePlot->SetLabels("Frequency (Hz)", "Level (dB)", "Phase (degrees)");
  m_impulsePlot->SetLabels("Time (ms)", "Amplitude", QString());
  // The impulse view's home range runs from the lead before time zero to 50 ms.
  m_impulsePlot->SetHomeX({-kImpulseLeadMs, 50.0});
  m_distortionPlot->SetLogX(true);
  m_distortionPlot->SetLabels("Frequency (Hz)", "Level (dB)", "THD (%)");
  m_tabs->addTab(m_responsePlot, "&Response");
  m_tabs->addTab(m_impulsePlot, "&Impulse response");
  m_tabs->addTab(m_distortionPlot, "&Distortion");

  auto* splitter = new QSplitter;
  auto* left = new QWidget;
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  auto* add = new QPushButton("&Add recording...");
  leftLayout->addWidget(add);
  leftLayout->addWidget(m_list);
  splitter->addWidget(left);
  splitter->addWidget(m_tabs);
  // Extra width goes to the plots; the starting sizes add up to the default width.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({260, 840});

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MakeToolBar());
  layout->addWidget(splitter, 1);

  connect(add, &QPushButton::clicked, this, &CAnalysisWindow::AskRecording);
  // Names, colours, visibility and the selection change only the drawing,
  // save the selected measurement's harmonics, built when first needed.
  connect(m_list, &CMeasurementList::Changed, this, [this] {
    // Run before the redraw so that a newly selected measurement already has its harmonics when
    // the distortion view is drawn.
    BuildSelectedDistortion();
    RefreshViews();
  });
  connect(m_worker, &CAnalysisWorker::Finished, this, &CAnalysisWindow::OnFinished);
  connect(m_rebuild, &CResponseRebuild::Finished, this, &CAnalysisWindow::OnRebuilt);
  connect(m_impulsePlot, &CAnalysisPlot::MarkerMoved, this, &CAnalysisWindow::OnGateDragged);
  RestoreGeometry();
  // Hides the progress bar, since nothing is pending yet.
  RefreshBusy();
}

CAnalysisWindow::~CAnalysisWindow() = default;

QWidget* CAnalysisWindow::MakeToolBar() {
  auto* bar = new QWidget;
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  m_smoothing = new QComboBox;
  // Each item carries its octave fraction as data, 0 meaning no smoothing; Options and
  // SetSmoothing go by that data, not by the index.
  for (const int32_t n : kSmoothings)
    m_smoothing->addItem(n == 0 ? QString("No smoothing") : QString("1/%1 octave").arg(n), n);
  m_phase = new QCheckBox("P&hase");
  m_phase->setChecked(true);
  m_calibrated = new QCheckBox("&Calibration");
  // Stays disabled until SetCalibration loads a curve.
  m_calibrated->setEnabled(false);
  m_calibrated->setToolTip("No microphone calibration selected in the main window");
  m_gate = new QDoubleSpinBox;
  m_gate->setRange(0.0, kMaxGateMs);
  m_gate->setDecimals(1);
  m_gate->setSuffix(" ms");
  // The gate's minimum, 0, shows as "off", and a gate of 0 is the ungated case in Options, Rebuild
  // and RefreshImpulse.
  m_gate->setSpecialValueText("off");
  // Every typed digit emits valueChanged, and each one triggers a Rebuild.
  m_gate->setKeyboardTracking(true);
  m_gate->setToolTip("Gate: the window on the impulse response after its peak (off: ungated)");
  m_busy = new QProgressBar;
  // A range of 0 to 0 makes the bar a busy indicator with no percentage.
  m_busy->setRange(0, 0);
  m_busy->setMaximumWidth(120);
  m_status = new QLabel;
  auto* smoothingLabel = new QLabel("S&moothing:");
  smoothingLabel->setBuddy(m_smoothing);
  row->addWidget(smoothingLabel);
  row->addWidget(m_smoothing);
  row->addWidget(m_phase);
  row->addWidget(m_calibrated);
  auto* gateLabel = new QLabel("&Gate:");
  gateLabel->setBuddy(m_gate);
  row->addWidget(gateLabel);
  row->addWidget(m_gate);
  row->addWidget(MakeExportButton());
  row->addStretch(1);
  row->addWidget(m_status);
  row->addWidget(m_busy);
  // These three change the computed response and so rebuild it; the phase box only shows or hides
  // the right axis.
  connect(m_smoothing, &QComboBox::currentIndexChanged, this, &CAnalysisWindow::Rebuild);
  connect(m_calibrated, &QCheckBox::toggled, this, &CAnalysisWindow::Rebuild);
  connect(m_gate, &QDoubleSpinBox::valueChanged, this, &CAnalysisWindow::Rebuild);
  connect(m_phase, &QCheckBox::toggled, this, [this](bool on) { m_responsePlot->SetRightAxisShown(on); });
  return bar;
}

QWidget* CAnalysisWindow::MakeExportButton() {
  auto* button = new QToolButton;
  button->setText("E&xport");
  button->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(button);
  for (size_t i = 0; i < std::size(kExports); ++i) {
    // The loop index is taken as the EExport value, matching the order of kExports.
    const auto kind = static_cast<EExport>(i);
    menu->addAction(kExports[i].m_menu, this, [this, kind] { AskExport(kind); });
  }
  // Ctrl+C anywhere in the window copies the view (an edited name keeps its own copy).
  QAction* copy = menu->addAction("Copy view", QKeySequence::Copy, this,
                                  [this] { Plot(static_cast<EView>(m_tabs->currentIndex())).CopyToClipboard(); });
  // Added to the window as well so its shortcut works while the menu is closed.
  addAction(copy);
  button->setMenu(menu);
  return button;
}

// Reuses a window that is already a direct child of owner, so each owner has at most one; prefs is
// used only when a new window is made.
CAnalysisWindow* CAnalysisWindow::Show(QWidget* owner, CPreferences* prefs, bool activate) {
  auto* window = owner->findChild<CAnalysisWindow*>(QString(), Qt::FindDirectChildrenOnly);
  if (window == nullptr) window = new CAnalysisWindow(prefs, owner);
  // With activate false the window is shown without taking focus from the owner.
  window->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
  window->show();
  if (activate) {
    window->raise();
    window->activateWindow();
  }
  return window;
}

int CAnalysisWindow::AddRecording(const QString& path) {
  // The list gives the id and names the entry after the file's base name; the id is returned so
  // the caller can match the result.
  const int id = m_list->Add(QFileInfo(path).completeBaseName());
  m_worker->AnalyseFile(id, path, JobOptions());
  RefreshBusy();
  return id;
}

int CAnalysisWindow::AddSamples(const QString& name, std::vector<int16_t> samples, double fMin, double fMax) {
  // The samples are moved into the worker's job, so the caller's vector is left empty.
  const int id = m_list->Add(name);
  m_worker->AnalyseSamples(id, std::move(samples), fMin, fMax, JobOptions());
  RefreshBusy();
  return id;
}

bool CAnalysisWindow::SetCalibration(const QString& path, const QString& name) {
  // A new curve object: jobs under way keep the one they were given.
  // Read by the calibration files' one rule, as the main window read it.
  CalibrationFile file;
  const bool read = !path.isEmpty() && file.Load(path.toUtf8().constData());
  // On failure the previous curve is dropped too, so calibration ends up off.
  m_calibration = read ? std::make_shared<const CCalibrationPoints>(file.Points()) : nullptr;
  m_calibrated->setEnabled(read);
  m_calibrated->setToolTip(read ? "Subtract the calibration of " + name
                                : QString("No microphone calibration selected in the main window"));
  // Options also checks for a curve, but unchecking keeps the box from showing a state that has no
  // effect.
  if (!read) m_calibrated->setChecked(false);
  Rebuild();
  // Returns false only when a non-empty path could not be read; an empty path clears the
  // calibration and counts as success.
  return read || path.isEmpty();
}

void CAnalysisWindow::SetGateMs(double ms) { m_gate->setValue(ms); }

void CAnalysisWindow::SetSmoothing(int32_t fraction) {
  // A fraction that is not among kSmoothings is ignored and the current smoothing stays.
  const int index = m_smoothing->findData(fraction);
  if (index >= 0) m_smoothing->setCurrentIndex(index);
}

// Can only be switched on while a calibration curve is loaded.
void CAnalysisWindow::SetCalibrationApplied(bool on) { m_calibrated->setChecked(on && m_calibration != nullptr); }
void CAnalysisWindow::SetPhaseShown(bool on) { m_phase->setChecked(on); }
// The enumerator value is used as the tab index, so EView must follow the tab order: response,
// impulse, distortion.
void CAnalysisWindow::SetView(EView view) { m_tabs->setCurrentIndex(static_cast<int>(view)); }

// Response, and any value outside the enumerators, gives the response plot.
CAnalysisPlot& CAnalysisWindow::Plot(EView view) {
  switch (view) {
    case EView::Impulse:
      return *m_impulsePlot;
    case EView::Distortion:
      return *m_distortionPlot;
    case EView::Response:
      break;
  }
  return *m_responsePlot;
}

// True while any worker job is undelivered or a background rebuild runs; AnalysisDone is emitted
// only when this turns false.
bool CAnalysisWindow::Busy() const { return m_worker->Pending() > 0 || m_rebuild->Running(); }

CResponseOptions CAnalysisWindow::Options() const {
  CResponseOptions options;
  options.m_gateMs = m_gate->value();
  options.m_smoothing = m_smoothing->currentData().toInt();
  // A borrowed raw pointer, set only when a curve is loaded and the box is checked; it stays valid
  // only while m_calibration holds the same curve.
  options.m_calibration = m_calibration != nullptr && m_calibrated->isChecked() ? m_calibration.get() : nullptr;
  return options;
}

// Moves the calibration from the raw pointer to the shared pointer so the worker's job keeps the
// curve alive even if SetCalibration replaces it; the raw pointer is cleared so the job cannot
// read the window's copy.
CAnalysisWorker::CJobOptions CAnalysisWindow::JobOptions() const {
  CAnalysisWorker::CJobOptions job{Options(), nullptr};
  if (job.m_options.m_calibration != nullptr) job.m_calibration = m_calibration;
  job.m_options.m_calibration = nullptr;
  return job;
}

void CAnalysisWindow::OnFinished(int id, const CAnalysisWorker::CResult& result) {
  // A null result means the measurement was removed meanwhile; the job still counted as pending,
  // so the busy state is refreshed anyway.
  CAnalysisMeasurement* m = m_list->Find(id);
  if (m != nullptr) {
    m->m_deconvolution = result.m_deconvolution;
    // No deconvolution means the job failed, and the measurement is then never built or drawn.
    m->m_state = m->m_deconvolution ? CAnalysisMeasurement::EState::Ready : CAnalysisMeasurement::EState::Failed;
    m->m_error = result.m_error;
    m_list->ShowState(id);
    if (!result.m_error.isEmpty()) m_status->setText(m->m_name + ": " + result.m_error);
    if (m->m_deconvolution) {
      // The worker's response serves while the options are still those it was
      // built with; only a change meanwhile costs a build on this thread.
      const CResponseOptions now = Options();
      const CResponseOptions& then = result.m_options.m_options;
      // For example, a job started with a 5 ms gate while the user has since set 10 ms fails this
      // test, so the response is built again here with the 10 ms gate.
      if (now.m_gateMs == then.m_gateMs && now.m_smoothing == then.m_smoothing &&
          now.m_calibration == result.m_options.m_calibration.get()) {
        m->m_response = *result.m_response;
      } else {
        Build(*m, m_list->Selected(), now);
      }
    }
    RefreshViews();
  }
  RefreshBusy();
  if (!Busy()) emit AnalysisDone();
}

void CAnalysisWindow::RefreshBusy() {
  // Example texts: "Analysing 1 recording..." and "Analysing 3 recordings...".
  const int pending = m_worker->Pending();
  m_busy->setVisible(Busy());
  if (pending > 0)
    m_status->setText(QString("Analysing %1 recording%2...").arg(pending).arg(pending > 1 ? "s" : ""));
  else if (m_status->text().startsWith("Analysing"))
    m_status->clear();
}

// The cheap step for every ready measurement, then the views. The harmonics
// are worked out for the selected measurement only, the one the distortion
// view shows. A gated build is short (the gate's few milliseconds of
// samples), so it is done at once and a dragged gate follows the mouse; an
// ungated one transforms the whole impulse response and goes off this thread.
void CAnalysisWindow::Rebuild() {
  const CAnalysisMeasurement* selected = m_list->Selected();
  const CResponseOptions options = Options();
  std::vector<CAnalysisMeasurement*> ready;
  for (CAnalysisMeasurement& m : m_list->Items()) {
    if (Ready(m)) ready.push_back(&m);
  }
  // Cancels a background rebuild that is still running so that its results, built with old
  // options, are never delivered.
  m_rebuild->Drop();
  // With no ready measurement the quick path does nothing except redraw the views, even when
  // ungated.
  if (options.m_gateMs > 0.0 || ready.empty()) {
    // Each build is independent and reads only shared constants: spread over
    // the cores, the interface waits for the slowest rather than for the sum.
    QtConcurrent::blockingMap(ready, [&](CAnalysisMeasurement* m) { Build(*m, selected, options); });
    RefreshViews();
    RefreshBusy();
    return;
  }
  std::vector<CResponseRebuild::CJob> jobs;
  for (const CAnalysisMeasurement* m : ready)
    jobs.push_back({m->m_id, m->m_deconvolution, m == selected});
  // The shared curve is passed only when it is applied, so the jobs keep it alive while they run.
  m_rebuild->Start(std::move(jobs), options, options.m_calibration != nullptr ? m_calibration : nullptr);
  RefreshBusy();
}

void CAnalysisWindow::OnRebuilt(const QList<CResponseRebuild::CResult>& results) {
  for (const CResponseRebuild::CResult& result : results) {
    // A measurement removed meanwhile is not there to take its result.
    CAnalysisMeasurement* m = m_list->Find(result.m_id);
    // The Ready check keeps a response from going onto a measurement that has no deconvolution.
    if (m != nullptr && Ready(*m)) m->m_response = result.m_response;
  }
  BuildSelectedDistortion();  // the selection may have moved meanwhile
  RefreshViews();
  RefreshBusy();
  if (!Busy()) emit AnalysisDone();
}

void CAnalysisWindow::BuildSelectedDistortion() {
  CAnalysisMeasurement* selected = m_list->Selected();
  // An empty distortion list means the harmonics have not been built under the current options, so
  // the whole response is rebuilt with them.
  if (selected != nullptr && Ready(*selected) && selected->m_response.m_distortion.empty())
    Build(*selected, selected, Options());
}

void CAnalysisWindow::Build(CAnalysisMeasurement& m, const CAnalysisMeasurement* selected,
                            const CResponseOptions& options) {
  // Harmonics are computed only when m is the selected measurement; the result overwrites m's
  // stored response.
  CResponseRebuild::Build(*m.m_deconvolution, selected != nullptr && selected->m_id == m.m_id, options, m.m_response);
}

void CAnalysisWindow::RefreshViews() {
  RefreshResponse();
  RefreshImpulse();
  RefreshDistortion();
}

void CAnalysisWindow::RefreshResponse() {
  // Two series for each visible ready measurement in its own colour: the level, and the phase
  // dashed on the right axis, left out of the legend.
  std::vector<CPlotSeries> series;
  for (const CAnalysisMeasurement& m : m_list->Items()) {
    if (!Ready(m) || !m.m_visible) continue;
    CPlotSeries level{m.m_name, m.m_colour, m.m_response.m_frequency, m.m_response.m_levelDb};
    CPlotSeries phase{m.m_name + " phase", m.m_colour, m.m_response.m_frequency, m.m_response.m_phaseDeg};
    phase.m_rightAxis = true;
    phase.m_dashed = true;
    phase.m_inLegend = false;
    series.push_back(std::move(level));
    series.push_back(std::move(phase));
  }
  m_responsePlot->SetSeries(std::move(series));
}

void CAnalysisWindow::RefreshImpulse() {
  // Both are in samples. Sample i is drawn at (i - lead) / kSamplesPerMs ms, so sample 0 sits at
  // -kImpulseLeadMs and sample lead at 0 ms.
  const int32_t lead = static_cast<int32_t>(std::lround(kImpulseLeadMs * kSamplesPerMs));
  const int32_t length = static_cast<int32_t>(std::lround((kImpulseLeadMs + kImpulseShownMs) * kSamplesPerMs));
  std::vector<CPlotSeries> series;
  for (const CAnalysisMeasurement& m : m_list->Items()) {
    if (!Ready(m) || !m.m_visible) continue;
    CPlotSeries s{m.m_name, m.m_colour, {}, CResponseBuilder::Impulse(*m.m_deconvolution, 0.0, lead, length)};
    s.m_x.resize(s.m_y.size());
    for (size_t i = 0; i < s.m_x.size(); ++i)
      s.m_x[i] = (static_cast<double>(i) - lead) / kSamplesPerMs;
    series.push_back(std::move(s));
  }
  m_impulsePlot->SetSeries(std::move(series));
  const double gate = m_gate->value();
  // Two markers, the gate's start before zero and its end; only the second is flagged true, and
  // OnGateDragged acts only on index 1.
  if (gate > 0.0) {
    const double gateLead = CResponseBuilder::GateLeadMs(gate);
    m_impulsePlot->SetMarkers({-gateLead, gate}, {false, true});
  } else {
    m_impulsePlot->SetMarkers({}, {});
  }
}

void CAnalysisWindow::RefreshDistortion() {
  std::vector<CPlotSeries> series;
  const CAnalysisMeasurement* m = m_list->Selected();
  // Drawn only for the selected measurement; with none, or no harmonics yet, the plot gets no
  // series.
  if (m != nullptr && Ready(*m) && !m->m_response.m_distortion.empty()) {
    const std::vector<CDistortionPoint>& points = m->m_response.m_distortion;
    std::vector<double> f(points.size());
    for (size_t i = 0; i < points.size(); ++i)
      f[i] = points[i].m_frequency;
    // Harmonics are stored in dB relative to the fundamental and drawn as absolute levels: H2
    // comes from m_harmonicDbc[0], so a 90 dB fundamental with H2 at -40 dBc plots H2 at 50 dB.
    for (int32_t k = 1; k < CDeconvolution::kHarmonics + 1; ++k) {
      CPlotSeries s{k == 1 ? QString("Fundamental") : QString("H%1").arg(k), kHarmonicColours[k - 1], f, {}};
      for (const CDistortionPoint& p : points) {
        s.m_y.push_back(k == 1 ? p.m_fundamentalDb : p.m_fundamentalDb + p.m_harmonicDbc[static_cast<size_t>(k - 2)]);
      }
      series.push_back(std::move(s));
    }
    // THD is in percent and goes on the right axis, dashed.
    CPlotSeries thd{"THD (%)", kThdColour, f, {}};
    thd.m_rightAxis = true;
    thd.m_dashed = true;
    for (const CDistortionPoint& p : points)
      thd.m_y.push_back(p.m_thdPercent);
    series.push_back(std::move(thd));
    m_distortionPlot->SetTitle(m->m_name);
  }
  m_distortionPlot->SetSeries(std::move(series));
}

void CAnalysisWindow::OnGateDragged(int index, double x) {
  // Index 1 is the end of the gate; the start marker is not used.
  if (index != 1) return;
  // The spin box holds the gate: setting it rebuilds everything at once.
  m_gate->setValue(std::clamp(x, m_gate->singleStep() / 10.0, kMaxGateMs));
}

void CAnalysisWindow::AskRecording() {
  char stored[CUtil::kPathSize] = "";
  // The stored "Wav" value can be a folder or a file; for a file its folder is used.
  if (m_prefs != nullptr) m_prefs->GetString(stored, "Wav", "");
  const QString dir = QFileInfo(QString::fromUtf8(stored)).isDir()
                          ? QString::fromUtf8(stored)
                          : QFileInfo(QString::fromUtf8(stored)).absolutePath();
  std::string path;
  // A cancelled dialog adds nothing.
  if (!m_files->OpenFile("wav", "*.wav", dir.toUtf8().constData(), path)) return;
  AddRecording(QString::fromStdString(path));
}

bool CAnalysisWindow::Export(EExport kind, const QString& path, QString& error) {
  // What is written is what the options say, not what a rebuild under way
  // has not yet replaced.
  m_rebuild->Finish();
  const CAnalysisMeasurement* m = m_list->Selected();
  // PNG and SVG save the current tab as drawn and need no selected measurement.
  const bool needsResponse = kind != EExport::Png && kind != EExport::Svg;
  if (needsResponse && (m == nullptr || !Ready(*m))) {
    error = "no analysed measurement is selected";
    return false;
  }
  switch (kind) {
    case EExport::Frd:
      return CAnalysisExport::SaveText(
          path, [m](FILE* f) { return CResponseText::WriteFrd(f, m->m_response); }, error);
    case EExport::Csv:
      return CAnalysisExport::SaveText(
          path, [m](FILE* f) { return CResponseText::WriteCsv(f, m->m_response); }, error);
    case EExport::Distortion:
      return CAnalysisExport::SaveText(
          path, [m](FILE* f) { return CResponseText::WriteDistortion(f, m->m_response); }, error);
    case EExport::ImpulseWav: {
      // The impulse file is built with the gate currently in the spin box.
      const std::vector<double> impulse = CResponseBuilder::ImpulseFile(*m->m_deconvolution, m_gate->value());
      return CAnalysisExport::SaveText(
          path, [&](FILE* f) { return CResponseText::WriteFloatWave(f, impulse); }, error);
    }
    case EExport::Png: {
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      // The image is encoded as PNG into memory, then written through the same Save call that SVG
      // uses.
      Plot(static_cast<EView>(m_tabs->currentIndex())).ToImage().save(&buffer, "PNG");
      return CAnalysisExport::Save(path, bytes, error);
    }
    case EExport::Svg:
      return CAnalysisExport::Save(path, Plot(static_cast<EView>(m_tabs->currentIndex())).ToSvg(), error);
  }
  // Reached only for a value outside the enumerators.
  return false;
}

void CAnalysisWindow::AskExport(EExport kind) {
  const CExportKind& what = kExports[static_cast<size_t>(kind)];
  char stored[CUtil::kPathSize] = "";
  if (m_prefs != nullptr) m_prefs->GetString(stored, kExportDirectory, "");
  std::string path;
  const QString pattern = QString("*.") + what.m_extension;
  // An empty stored folder leaves the starting folder to the file chooser.
  if (!m_files->SaveFile(what.m_extension, pattern.toUtf8().constData(), stored, path)) return;
  QString error;
  if (!Export(kind, QString::fromStdString(path), error)) {
    m_status->setText("Export failed: " + error);
    return;
  }
  m_status->setText("Saved " + QString::fromStdString(path));
  // The folder is stored only after a successful export.
  if (m_prefs != nullptr)
    m_prefs->SetString(QFileInfo(QString::fromStdString(path)).absolutePath().toUtf8().constData(), kExportDirectory);
}

void CAnalysisWindow::RestoreGeometry() {
  int32_t v[4] = {0, 0, kDefaultWidth, kDefaultHeight};
  bool stored = m_prefs != nullptr;
  // Defaults are used unless all four keys can be read.
  for (size_t i = 0; i < 4 && stored; ++i)
    stored = m_prefs->GetInt32(kGeometryNames[i], v[i]);
  if (!stored) {
    resize(kDefaultWidth, kDefaultHeight);
    return;
  }
  // Width and height are raised to at least 400 by 300; for example, a stored 200 by 900 becomes
  // 400 by 900.
  const QRect wanted(v[0], v[1], std::max(v[2], 400), std::max(v[3], 300));
  // A remembered place on a screen no longer there is not used.
  const QScreen* screen = QGuiApplication::screenAt(wanted.topLeft());
  if (screen != nullptr) move(wanted.topLeft());
  // The stored size is applied even when the position is not.
  resize(wanted.size());
}

// Called on both hide and close, so the geometry is saved however the window goes away.
void CAnalysisWindow::StoreGeometry() {
  if (m_prefs == nullptr) return;
  const QRect g = geometry();
  const int32_t v[4] = {g.x(), g.y(), g.width(), g.height()};
  for (size_t i = 0; i < 4; ++i)
    m_prefs->SetInt32(v[i], kGeometryNames[i]);
}

void CAnalysisWindow::closeEvent(QCloseEvent* event) {
  StoreGeometry();
  QWidget::closeEvent(event);
}

void CAnalysisWindow::hideEvent(QHideEvent* event) {
  StoreGeometry();
  QWidget::hideEvent(event);
}
