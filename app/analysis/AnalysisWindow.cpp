#include "app/analysis/AnalysisWindow.h"

#include "calibration/CalibrationFile.h"

#include "analysis/CResponseText.h"
#include "app/FitToScreen.h"
#include "app/analysis/AnalysisExport.h"
#include "app/analysis/AnalysisPlot.h"
#include "app/analysis/AnalysisWorker.h"
#include "app/analysis/MeasurementList.h"
#include "app/analysis/ResponseRebuild.h"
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
constexpr int kDefaultWidth = 1100, kDefaultHeight = 650;
constexpr int kMinWidth = 400, kMinHeight = 300;
constexpr double kMaxGateMs = CResponseBuilder::kUngatedMs;
constexpr double kSamplesPerMs = CDeconvolution::kRate / 1000.0;
const char* const kGeometryNames[] = {"AnalysisX", "AnalysisY", "AnalysisWidth", "AnalysisHeight"};
const char* const kExportDirectory = "AnalysisExport";
const QColor kHarmonicColours[] = {Qt::black, QColor(0, 90, 200), QColor(220, 50, 32), QColor(0, 150, 70),
                                   QColor(150, 60, 180)};
const QColor kThdColour(230, 130, 0);

struct ExportKind {
  const char* m_menu;
  const char* m_extension;
  const char* m_suffix;  // after the measurement's name in the offered file name
};
const ExportKind kExports[] = {
    {"Response as &FRD...", "frd", ""},
    {"Response as &CSV...", "csv", ""},
    {"&Distortion as CSV...", "csv", " distortion"},
    {"&Impulse response as WAV...", "wav", " impulse"},
    {"View as &PNG...", "png", " view"},
    {"View as &SVG...", "svg", " view"},
};

bool Ready(const AnalysisMeasurement& m) { return m.m_state == AnalysisMeasurement::EState::Ready; }
}  // namespace

AnalysisWindow::AnalysisWindow(CPreferences* prefs, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_prefs(prefs),
      m_worker(new AnalysisWorker(this)),
      m_rebuild(new ResponseRebuild(this)),
      m_files(std::make_unique<CQtFileChooser>(this)),
      m_list(new MeasurementList),
      m_tabs(new QTabWidget),
      m_responsePlot(new AnalysisPlot),
      m_impulsePlot(new AnalysisPlot),
      m_distortionPlot(new AnalysisPlot) {
  setWindowTitle("Analysis");
  setObjectName("AnalysisWindow");
  m_responsePlot->SetLogX(true);
  m_responsePlot->SetLabels("Frequency (Hz)", "Level (dB)", "Phase (degrees)");
  m_impulsePlot->SetLabels("Time (ms)", "Amplitude", QString());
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
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({260, 840});

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MakeToolBar());
  layout->addWidget(splitter, 1);

  connect(add, &QPushButton::clicked, this, &AnalysisWindow::AskRecording);
  // Names, colours, visibility and the selection change only the drawing,
  // save the selected measurement's harmonics, built when first needed.
  connect(m_list, &MeasurementList::Changed, this, [this] {
    BuildSelectedDistortion();
    RefreshViews();
  });
  connect(m_list, &MeasurementList::Removed, this, [this](int id) {
    if (id == m_statusAbout) ShowStatus(QString());
  });
  connect(m_worker, &AnalysisWorker::Finished, this, &AnalysisWindow::OnFinished);
  connect(m_rebuild, &ResponseRebuild::Finished, this, &AnalysisWindow::OnRebuilt);
  connect(m_impulsePlot, &AnalysisPlot::MarkerMoved, this, &AnalysisWindow::OnGateDragged);
  RestoreGeometry();
  RefreshBusy();
}

AnalysisWindow::~AnalysisWindow() = default;

QWidget* AnalysisWindow::MakeToolBar() {
  auto* bar = new QWidget;
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  m_smoothing = new QComboBox;
  for (const int32_t n : kSmoothings)
    m_smoothing->addItem(n == 0 ? QString("No smoothing") : QString("1/%1 octave").arg(n), n);
  m_phase = new QCheckBox("P&hase");
  m_phase->setChecked(true);
  m_calibrated = new QCheckBox("&Calibration");
  m_calibrated->setEnabled(false);
  m_calibrated->setToolTip("No microphone calibration selected in the main window");
  m_gate = new QDoubleSpinBox;
  m_gate->setRange(0.0, kMaxGateMs);
  m_gate->setDecimals(1);
  m_gate->setSuffix(" ms");
  m_gate->setSpecialValueText("off");
  m_gate->setKeyboardTracking(true);
  m_gate->setToolTip("Gate: the window on the impulse response after its peak (off: ungated)");
  m_busy = new QProgressBar;
  m_busy->setRange(0, 0);
  m_busy->setMaximumWidth(120);
  m_status = new QLabel;
  m_status->setObjectName("statusLine");
  // A long message is cut on screen (whole in its tool tip); it never widens the window.
  m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_status->setMinimumWidth(0);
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
  connect(m_smoothing, &QComboBox::currentIndexChanged, this, &AnalysisWindow::Rebuild);
  connect(m_calibrated, &QCheckBox::toggled, this, &AnalysisWindow::Rebuild);
  connect(m_gate, &QDoubleSpinBox::valueChanged, this, &AnalysisWindow::Rebuild);
  connect(m_phase, &QCheckBox::toggled, this, [this](bool on) { m_responsePlot->SetRightAxisShown(on); });
  return bar;
}

QWidget* AnalysisWindow::MakeExportButton() {
  auto* button = new QToolButton;
  button->setText("E&xport");
  button->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(button);
  for (size_t i = 0; i < std::size(kExports); ++i) {
    const auto kind = static_cast<EExport>(i);
    menu->addAction(kExports[i].m_menu, this, [this, kind] { AskExport(kind); });
  }
  // Ctrl+C anywhere in the window copies the view (an edited name keeps its own copy).
  QAction* copy = menu->addAction("Copy view", QKeySequence::Copy, this,
                                  [this] { Plot(static_cast<EView>(m_tabs->currentIndex())).CopyToClipboard(); });
  addAction(copy);
  button->setMenu(menu);
  return button;
}

AnalysisWindow* AnalysisWindow::Show(QWidget* owner, CPreferences* prefs, bool activate) {
  auto* window = owner->findChild<AnalysisWindow*>(QString(), Qt::FindDirectChildrenOnly);
  if (window == nullptr) window = new AnalysisWindow(prefs, owner);
  window->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
  window->show();
  if (activate) {
    window->raise();
    window->activateWindow();
  }
  return window;
}

int AnalysisWindow::AddRecording(const QString& path) {
  const int id = m_list->Add(QFileInfo(path).completeBaseName());
  m_worker->AnalyseFile(id, path, MakeJobOptions());
  RefreshBusy();
  return id;
}

int AnalysisWindow::AddSamples(const QString& name, std::vector<int16_t> samples, double fMin, double fMax) {
  const int id = m_list->Add(name);
  m_worker->AnalyseSamples(id, std::move(samples), fMin, fMax, MakeJobOptions());
  RefreshBusy();
  return id;
}

int AnalysisWindow::AddCut(const QString& name, const QString& reason) {
  const int id = m_list->Add(name);
  AnalysisMeasurement* m = m_list->Find(id);
  m->m_state = AnalysisMeasurement::EState::Failed;
  m->m_error = reason;
  m_list->ShowState(id);
  ShowStatus(name + ": " + reason, id);
  RefreshViews();
  return id;
}

bool AnalysisWindow::SetCalibration(const QString& path, const QString& name) {
  // A new curve object: jobs under way keep the one they were given.
  // Read by the calibration files' one rule, as the main window read it.
  CalibrationFile file;
  const bool read = !path.isEmpty() && file.Load(path.toUtf8().constData());
  m_calibration = read ? std::make_shared<const CCalibrationPoints>(file.Points()) : nullptr;
  m_calibrated->setEnabled(read);
  m_calibrated->setToolTip(read ? "Subtract the calibration of " + name
                                : QString("No microphone calibration selected in the main window"));
  if (!read) m_calibrated->setChecked(false);
  Rebuild();
  return read || path.isEmpty();
}

void AnalysisWindow::SetGateMs(double ms) { m_gate->setValue(ms); }

void AnalysisWindow::SetSmoothing(int32_t fraction) {
  const int index = m_smoothing->findData(fraction);
  if (index >= 0) m_smoothing->setCurrentIndex(index);
}

void AnalysisWindow::SetCalibrationApplied(bool on) { m_calibrated->setChecked(on && m_calibration != nullptr); }
void AnalysisWindow::SetPhaseShown(bool on) { m_phase->setChecked(on); }
void AnalysisWindow::SetView(EView view) { m_tabs->setCurrentIndex(static_cast<int>(view)); }

AnalysisPlot& AnalysisWindow::Plot(EView view) {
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

bool AnalysisWindow::Busy() const { return m_worker->Pending() > 0 || m_rebuild->Running(); }

CResponseOptions AnalysisWindow::Options() const {
  CResponseOptions options;
  options.m_gateMs = m_gate->value();
  options.m_smoothing = m_smoothing->currentData().toInt();
  options.m_calibration = m_calibration != nullptr && m_calibrated->isChecked() ? m_calibration.get() : nullptr;
  return options;
}

AnalysisWorker::JobOptions AnalysisWindow::MakeJobOptions() const {
  AnalysisWorker::JobOptions job{Options(), nullptr};
  if (job.m_options.m_calibration != nullptr) job.m_calibration = m_calibration;
  job.m_options.m_calibration = nullptr;
  return job;
}

void AnalysisWindow::OnFinished(int id, const AnalysisWorker::Result& result) {
  AnalysisMeasurement* m = m_list->Find(id);
  if (m != nullptr) {
    m->m_deconvolution = result.m_deconvolution;
    m->m_state = m->m_deconvolution ? AnalysisMeasurement::EState::Ready : AnalysisMeasurement::EState::Failed;
    m->m_error = result.m_error;
    m_list->ShowState(id);
    if (!result.m_error.isEmpty()) ShowStatus(m->m_name + ": " + result.m_error, id);
    if (m->m_deconvolution) {
      // The worker's response serves while the options are still those it was
      // built with; only a change meanwhile costs a build on this thread.
      const CResponseOptions now = Options();
      const CResponseOptions& then = result.m_options.m_options;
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

void AnalysisWindow::RefreshBusy() {
  const int pending = m_worker->Pending();
  m_busy->setVisible(Busy());
  if (pending > 0)
    ShowStatus(QString("Analysing %1 recording%2...").arg(pending).arg(pending > 1 ? "s" : ""));
  else if (m_status->text().startsWith("Analysing"))
    ShowStatus(QString());
}

// The cheap step for every ready measurement, then the views. The harmonics
// are worked out for the selected measurement only, the one the distortion
// view shows. A gated build is short (the gate's few milliseconds of
// samples), so it is done at once and a dragged gate follows the mouse; an
// ungated one transforms the whole impulse response and goes off this thread.
void AnalysisWindow::Rebuild() {
  const AnalysisMeasurement* selected = m_list->Selected();
  const CResponseOptions options = Options();
  std::vector<AnalysisMeasurement*> ready;
  for (AnalysisMeasurement& m : m_list->Items()) {
    if (Ready(m)) ready.push_back(&m);
  }
  m_rebuild->Drop();
  if (options.m_gateMs > 0.0 || ready.empty()) {
    // Each build is independent and reads only shared constants: spread over
    // the cores, the interface waits for the slowest rather than for the sum.
    QtConcurrent::blockingMap(ready, [&](AnalysisMeasurement* m) { Build(*m, selected, options); });
    RefreshViews();
    RefreshBusy();
    return;
  }
  std::vector<ResponseRebuild::Job> jobs;
  for (const AnalysisMeasurement* m : ready)
    jobs.push_back({m->m_id, m->m_deconvolution, m == selected});
  m_rebuild->Start(std::move(jobs), options, options.m_calibration != nullptr ? m_calibration : nullptr);
  RefreshBusy();
}

void AnalysisWindow::OnRebuilt(const QList<ResponseRebuild::Result>& results) {
  for (const ResponseRebuild::Result& result : results) {
    // A measurement removed meanwhile is not there to take its result.
    AnalysisMeasurement* m = m_list->Find(result.m_id);
    if (m != nullptr && Ready(*m)) m->m_response = result.m_response;
  }
  BuildSelectedDistortion();  // the selection may have moved meanwhile
  RefreshViews();
  RefreshBusy();
  if (!Busy()) emit AnalysisDone();
}

void AnalysisWindow::BuildSelectedDistortion() {
  AnalysisMeasurement* selected = m_list->Selected();
  if (selected != nullptr && Ready(*selected) && selected->m_response.m_distortion.empty())
    Build(*selected, selected, Options());
}

void AnalysisWindow::Build(AnalysisMeasurement& m, const AnalysisMeasurement* selected,
                           const CResponseOptions& options) {
  ResponseRebuild::Build(*m.m_deconvolution, selected != nullptr && selected->m_id == m.m_id, options, m.m_response);
}

void AnalysisWindow::RefreshViews() {
  RefreshResponse();
  RefreshImpulse();
  RefreshDistortion();
}

void AnalysisWindow::RefreshResponse() {
  std::vector<PlotSeries> series;
  for (const AnalysisMeasurement& m : m_list->Items()) {
    if (!Ready(m) || !m.m_visible) continue;
    PlotSeries level{m.m_name, m.m_colour, m.m_response.m_frequency, m.m_response.m_levelDb};
    PlotSeries phase{m.m_name + " phase", m.m_colour, m.m_response.m_frequency, m.m_response.m_phaseDeg};
    phase.m_rightAxis = true;
    phase.m_dashed = true;
    phase.m_inLegend = false;
    series.push_back(std::move(level));
    series.push_back(std::move(phase));
  }
  m_responsePlot->SetSeries(std::move(series));
}

void AnalysisWindow::RefreshImpulse() {
  const int32_t lead = static_cast<int32_t>(std::lround(kImpulseLeadMs * kSamplesPerMs));
  const int32_t length = static_cast<int32_t>(std::lround((kImpulseLeadMs + kImpulseShownMs) * kSamplesPerMs));
  std::vector<PlotSeries> series;
  for (const AnalysisMeasurement& m : m_list->Items()) {
    if (!Ready(m) || !m.m_visible) continue;
    PlotSeries s{m.m_name, m.m_colour, {}, CResponseBuilder::Impulse(*m.m_deconvolution, 0.0, lead, length)};
    s.m_x.resize(s.m_y.size());
    for (size_t i = 0; i < s.m_x.size(); ++i)
      s.m_x[i] = (static_cast<double>(i) - lead) / kSamplesPerMs;
    series.push_back(std::move(s));
  }
  m_impulsePlot->SetSeries(std::move(series));
  const double gate = m_gate->value();
  if (gate > 0.0) {
    const double gateLead = CResponseBuilder::GateLeadMs(gate);
    m_impulsePlot->SetMarkers({-gateLead, gate}, {false, true});
  } else {
    m_impulsePlot->SetMarkers({}, {});
  }
}

void AnalysisWindow::RefreshDistortion() {
  std::vector<PlotSeries> series;
  const AnalysisMeasurement* m = m_list->Selected();
  if (m != nullptr && Ready(*m) && !m->m_response.m_distortion.empty()) {
    const std::vector<CDistortionPoint>& points = m->m_response.m_distortion;
    std::vector<double> f(points.size());
    for (size_t i = 0; i < points.size(); ++i)
      f[i] = points[i].m_frequency;
    for (int32_t k = 1; k < CDeconvolution::kHarmonics + 1; ++k) {
      PlotSeries s{k == 1 ? QString("Fundamental") : QString("H%1").arg(k), kHarmonicColours[k - 1], f, {}};
      for (const CDistortionPoint& p : points) {
        s.m_y.push_back(k == 1 ? p.m_fundamentalDb : p.m_fundamentalDb + p.m_harmonicDbc[static_cast<size_t>(k - 2)]);
      }
      series.push_back(std::move(s));
    }
    PlotSeries thd{"THD (%)", kThdColour, f, {}};
    thd.m_rightAxis = true;
    thd.m_dashed = true;
    for (const CDistortionPoint& p : points)
      thd.m_y.push_back(p.m_thdPercent);
    series.push_back(std::move(thd));
    m_distortionPlot->SetTitle(m->m_name);
  }
  m_distortionPlot->SetSeries(std::move(series));
}

void AnalysisWindow::OnGateDragged(int index, double x) {
  if (index != 1) return;
  // The spin box holds the gate: setting it rebuilds everything at once.
  m_gate->setValue(std::clamp(x, m_gate->singleStep() / 10.0, kMaxGateMs));
}

void AnalysisWindow::AskRecording() {
  char stored[CUtil::kPathSize] = "";
  if (m_prefs != nullptr) m_prefs->GetString(stored, "Wav", "");
  const QString dir = QFileInfo(QString::fromUtf8(stored)).isDir()
                          ? QString::fromUtf8(stored)
                          : QFileInfo(QString::fromUtf8(stored)).absolutePath();
  std::string path;
  if (!m_files->OpenFile("wav", "*.wav", dir.toUtf8().constData(), path)) return;
  AddRecording(QString::fromStdString(path));
}

bool AnalysisWindow::Export(EExport kind, const QString& path, QString& error) {
  // What is written is what the options say, not what a rebuild under way
  // has not yet replaced.
  m_rebuild->Finish();
  const AnalysisMeasurement* m = m_list->Selected();
  const bool needsResponse = kind != EExport::Png && kind != EExport::Svg;
  if (needsResponse && (m == nullptr || !Ready(*m))) {
    error = "no analysed measurement is selected";
    return false;
  }
  switch (kind) {
    case EExport::Frd:
      return AnalysisExport::SaveText(
          path, [m](FILE* f) { return CResponseText::WriteFrd(f, m->m_response); }, error);
    case EExport::Csv:
      return AnalysisExport::SaveText(
          path, [m](FILE* f) { return CResponseText::WriteCsv(f, m->m_response); }, error);
    case EExport::Distortion:
      return AnalysisExport::SaveText(
          path, [m](FILE* f) { return CResponseText::WriteDistortion(f, m->m_response); }, error);
    case EExport::ImpulseWav: {
      const std::vector<double> impulse = CResponseBuilder::ImpulseFile(*m->m_deconvolution, m_gate->value());
      return AnalysisExport::SaveText(
          path, [&](FILE* f) { return CResponseText::WriteFloatWave(f, impulse); }, error);
    }
    case EExport::Png: {
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      Plot(static_cast<EView>(m_tabs->currentIndex())).ToImage().save(&buffer, "PNG");
      return AnalysisExport::Save(path, bytes, error);
    }
    case EExport::Svg:
      return AnalysisExport::Save(path, Plot(static_cast<EView>(m_tabs->currentIndex())).ToSvg(), error);
  }
  return false;
}

void AnalysisWindow::AskExport(EExport kind) {
  const ExportKind& what = kExports[static_cast<size_t>(kind)];
  char stored[CUtil::kPathSize] = "";
  if (m_prefs != nullptr) m_prefs->GetString(stored, kExportDirectory, "");
  std::string path;
  // The dialog offers the selected measurement's name.
  const AnalysisMeasurement* selected = m_list->Selected();
  const QString base = selected != nullptr ? selected->m_name : QString("Analysis");
  const QString offered = base + what.m_suffix + "." + what.m_extension;
  if (!m_files->SaveFile(what.m_extension, offered.toUtf8().constData(), stored, path)) return;
  QString error;
  if (!Export(kind, QString::fromStdString(path), error)) {
    ShowStatus("Export failed: " + error);
    return;
  }
  ShowStatus("Saved " + QString::fromStdString(path));
  if (m_prefs != nullptr)
    m_prefs->SetString(QFileInfo(QString::fromStdString(path)).absolutePath().toUtf8().constData(), kExportDirectory);
}

void AnalysisWindow::ShowStatus(const QString& text, int about) {
  m_status->setText(text);
  m_status->setToolTip(text);
  m_statusAbout = about;
}

void AnalysisWindow::RestoreGeometry() {
  int32_t v[4] = {0, 0, kDefaultWidth, kDefaultHeight};
  bool stored = m_prefs != nullptr;
  for (size_t i = 0; i < 4 && stored; ++i)
    stored = m_prefs->GetInt32(kGeometryNames[i], v[i]);
  const QSize free = FreeScreenArea(*this).size();
  const auto fit = [&](QSize size) { return free.isValid() ? size.boundedTo(free) : size; };
  if (!stored) {
    resize(fit(QSize(kDefaultWidth, kDefaultHeight)));
    return;
  }
  const QRect wanted(v[0], v[1], std::max(v[2], kMinWidth), std::max(v[3], kMinHeight));
  // A remembered place on a screen no longer there is not used.
  const QScreen* screen = QGuiApplication::screenAt(wanted.topLeft());
  if (screen != nullptr) move(wanted.topLeft());
  resize(fit(wanted.size()));
}

void AnalysisWindow::StoreGeometry() {
  if (m_prefs == nullptr) return;
  // The frame's corner: move() places the frame, so the window reopens where it was.
  const int32_t v[4] = {pos().x(), pos().y(), width(), height()};
  for (size_t i = 0; i < 4; ++i)
    m_prefs->SetInt32(v[i], kGeometryNames[i]);
}

void AnalysisWindow::closeEvent(QCloseEvent* event) {
  StoreGeometry();
  QWidget::closeEvent(event);
}

void AnalysisWindow::hideEvent(QHideEvent* event) {
  StoreGeometry();
  QWidget::hideEvent(event);
}
