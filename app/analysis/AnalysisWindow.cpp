/*
 * Runs the analysis window: a measurement list on the left, one tab per EView on the right, and a
 * toolbar for smoothing, phase, calibration and gate. Recordings, samples and project entries go
 * to AnalysisWorker, and OnFinished then fills each list entry. Option changes go through Rebuild:
 * gated responses are built at once across the cores, and ungated ones go to ResponseRebuild,
 * which answers in OnRebuilt. The response, impulse and distortion views are redrawn on every
 * change, while the derived views (group delay through spectrogram) are only flagged in m_stale
 * and are computed off the thread by StartDerived and OnDerived when their tab is shown. Export,
 * averaging and project save and open all work on the same measurement state, and AnalysisDone is
 * emitted whenever a finishing step leaves nothing busy.
 */
#include "app/analysis/AnalysisWindow.h"

#include "analysis/CResponseText.h"
#include "analysis/impedance/ImpedanceText.h"
#include "analysis/project/MeasurementProject.h"
#include "app/FitToScreen.h"
#include "app/analysis/AnalysisExport.h"
#include "app/analysis/AnalysisPlot.h"
#include "app/analysis/AnalysisWorker.h"
#include "app/analysis/ImpedancePage.h"
#include "app/analysis/MeasurementList.h"
#include "app/analysis/ResponseRebuild.h"
#include "calibration/MicrophoneCalibrations.h"
#include "common/CDataDirectories.h"
#include "common/CPreferences.h"
#include "common/CUtil.h"
#include "common/ui/CQtFileChooser.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrentMap>
#include <QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kDefaultWidth = 1100, kDefaultHeight = 650;
constexpr int kMinWidth = 400, kMinHeight = 300;
// Upper bound of the gate box and of a dragged gate marker, taken from the builder's ungated
// length.
constexpr double kMaxGateMs = CResponseBuilder::kUngatedMs;
// Preference keys in the order x, y, width, height, the same order as the arrays that
// RestoreGeometry and StoreGeometry fill.
const char* const kGeometryNames[] = {"AnalysisX", "AnalysisY", "AnalysisWidth", "AnalysisHeight"};
const char* const kProjectDirectory = "AnalysisProject";
// Upper bound of both minimum-phase band boxes.
constexpr double kTopBandHz = 24000.0;
const char* const kExportDirectory = "AnalysisExport";
const char* const kImpedanceDirectory = "AnalysisImpedance";
// Colour of harmonic k is at index k - 1, with the fundamental first; RefreshDistortion indexes up
// to CDeconvolution::kHarmonics, so that count must not exceed these five entries.
const QColor kHarmonicColours[] = {Qt::black, QColor(0, 90, 200), QColor(220, 50, 32), QColor(0, 150, 70),
                                   QColor(150, 60, 180)};
const QColor kThdColour(230, 130, 0);

// One export menu entry: its text, the extension the file dialog uses, and a suffix for the
// offered file name.
struct ExportKind {
  const char* m_menu;
  const char* m_extension;
  const char* m_suffix;  // after the measurement's name in the offered file name
};
// MakeExportButton and AskExport index this table by EExport value, so the rows must keep the
// enum's order.
const ExportKind kExports[] = {
    {"Response as &FRD...", "frd", ""},
    {"Response as &CSV...", "csv", ""},
    {"&Distortion as CSV...", "csv", " distortion"},
    {"&Impulse response as WAV...", "wav", " impulse"},
    {"View as &PNG...", "png", " view"},
    {"View as &SVG...", "svg", " view"},
    {"&View as CSV...", "csv", " view"},
    {"Impedance as &ZMA...", "zma", " impedance"},
    {"Driver parameters as &JSON...", "json", " parameters"},
};
using ESource = RecordingCalibration::ESource;

// True for the views computed by DerivedViews; it relies on GroupDelay through Spectrogram being
// consecutive in EView.
bool Derived(AnalysisWindow::EView view) {
  return view >= AnalysisWindow::EView::GroupDelay && view <= AnalysisWindow::EView::Spectrogram;
}
// Maps a derived view to its DerivedViews kind by its offset from GroupDelay, so both enums must
// list those views in the same order; the result only means something when Derived(view) holds.
DerivedViews::EKind KindOf(AnalysisWindow::EView view) {
  return static_cast<DerivedViews::EKind>(static_cast<int>(view) - static_cast<int>(AnalysisWindow::EView::GroupDelay));
}

bool Ready(const AnalysisMeasurement& m) { return m.m_state == AnalysisMeasurement::EState::Ready; }
}  // namespace

// Builds every plot and tab, the left panel and the toolbar, and wires the list, worker, rebuild
// and watcher signals; the geometry is restored and the microphones are scanned before the first
// show.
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
      m_distortionPlot(new AnalysisPlot),
      m_derived(new QFutureWatcher<DerivedViews::Output>(this)) {
  setWindowTitle("Analysis");
  setObjectName("AnalysisWindow");
  // Every view slot gets a plot first; the three views with their own members then point at those
  // members, so Plot(view) and the members name the same widget.
  for (AnalysisPlot*& plot : m_plots)
    plot = new AnalysisPlot;
  m_plots[static_cast<size_t>(EView::Response)] = m_responsePlot;
  m_plots[static_cast<size_t>(EView::Impulse)] = m_impulsePlot;
  m_plots[static_cast<size_t>(EView::Distortion)] = m_distortionPlot;
  // Frequency axes are logarithmic; the impulse and impedance plots keep their default x axis.
  for (const EView view :
       {EView::Response, EView::Distortion, EView::GroupDelay, EView::MinimumPhase, EView::Decay, EView::Spectrogram})
    Plot(view).SetLogX(true);
  const QString degree = QString::fromUtf8("\u00b0");
  m_responsePlot->SetLabels("Frequency (Hz)", "Level (dB)", "Phase (degrees)");
  m_responsePlot->SetUnits("Hz", "dB", degree);
  m_impulsePlot->SetLabels("Time (ms)", "Amplitude", QString());
  m_impulsePlot->SetUnits("ms", QString(), QString());
  // The impulse view's home range runs from the worker's lead before zero to 50 ms after it.
  m_impulsePlot->SetHomeX({-AnalysisWorker::kImpulseLeadMs, 50.0});
  m_distortionPlot->SetLabels("Frequency (Hz)", "Level (dB)", "THD (%)");
  m_distortionPlot->SetUnits("Hz", "dB", "%");
  Plot(EView::GroupDelay).SetLabels("Frequency (Hz)", "Group delay (ms)", QString());
  Plot(EView::GroupDelay).SetUnits("Hz", "ms", QString());
  Plot(EView::MinimumPhase).SetLabels("Frequency (Hz)", "Phase (degrees)", "Excess group delay (ms)");
  Plot(EView::MinimumPhase).SetUnits("Hz", degree, "ms");
  Plot(EView::Decay).SetLabels("Frequency (Hz)", "Level (dB)", QString());
  Plot(EView::Decay).SetUnits("Hz", "dB", QString());
  Plot(EView::Spectrogram).SetLabels("Frequency (Hz)", "Time after the peak (ms)", QString());
  Plot(EView::Spectrogram).SetUnits("Hz", "ms", QString());
  // Tabs are inserted at their EView value, so a tab's index and its view are the same number;
  // CurrentView and SetView rely on this, and the tabs must be added in enum order.
  AddTab(EView::Response, m_responsePlot, "&Response");
  AddTab(EView::Impulse, m_impulsePlot, "&Impulse response");
  AddTab(EView::Distortion, m_distortionPlot, "&Distortion");
  AddTab(EView::GroupDelay, &Plot(EView::GroupDelay), "Group de&lay");
  // The minimum-phase tab places its plot under the band bar.
  auto* minimumPage = new QWidget;
  auto* minimumLayout = new QVBoxLayout(minimumPage);
  minimumLayout->setContentsMargins(0, 0, 0, 0);
  minimumLayout->addWidget(MakeBandBar());
  minimumLayout->addWidget(&Plot(EView::MinimumPhase), 1);
  AddTab(EView::MinimumPhase, minimumPage, "Mi&nimum phase");
  AddTab(EView::Decay, &Plot(EView::Decay), "Deca&y");
  AddTab(EView::Spectrogram, &Plot(EView::Spectrogram), "&Spectrogram");
  // The impedance page holds its own plot and does its own analysis; it reports back through
  // RecordingAsked and Done.
  m_impedance = new ImpedancePage(&Plot(EView::Impedance));
  AddTab(EView::Impedance, m_impedance, "Impedance (&Z)");
  connect(m_impedance, &ImpedancePage::RecordingAsked, this, &AnalysisWindow::AskImpedance);
  connect(m_impedance, &ImpedancePage::Done, this, &AnalysisWindow::OnImpedance);

  auto* splitter = new QSplitter;
  auto* left = new QWidget;
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  auto* add = new QPushButton("&Add recording...");
  auto* open = new QPushButton("&Open project...");
  auto* save = new QPushButton("Sa&ve project...");
  // Named for the tests at a real display, which find each control by its name.
  add->setObjectName("addRecordingButton");
  open->setObjectName("openProjectButton");
  save->setObjectName("saveProjectButton");
  m_list->setObjectName("measurementList");
  m_tabs->setObjectName("viewTabs");
  open->setToolTip("Replace the list by the measurements of a project file (Ctrl+O)");
  save->setToolTip("Save the measurements, their calibrations and the options as one project file (Ctrl+S)");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add);
  buttons->addWidget(open);
  buttons->addWidget(save);
  leftLayout->addLayout(buttons);
  leftLayout->addWidget(m_list);
  auto* average = new QPushButton("Av&erage selected");
  average->setObjectName("averageButton");
  average->setToolTip(
      "Average the selected measurements into a new one: as vectors when they share a timing (their reference "
      "channel, or each its own first sweep's delay, with one range and calibration), in power otherwise");
  auto* below = new QHBoxLayout;
  below->addWidget(average);
  below->addStretch(1);
  leftLayout->addLayout(below);
  splitter->addWidget(left);
  splitter->addWidget(m_tabs);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({380, 720});

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MakeToolBar());
  layout->addWidget(splitter, 1);

  connect(add, &QPushButton::clicked, this, &AnalysisWindow::AskRecording);
  connect(average, &QPushButton::clicked, this, &AnalysisWindow::AverageSelected);
  connect(open, &QPushButton::clicked, this, &AnalysisWindow::AskOpenProject);
  connect(save, &QPushButton::clicked, this, &AnalysisWindow::AskSaveProject);
  // Window-wide shortcuts for open and save, held by actions on the window itself rather than on
  // the buttons.
  auto* openKey = new QAction(this);
  openKey->setShortcut(QKeySequence::Open);
  connect(openKey, &QAction::triggered, this, &AnalysisWindow::AskOpenProject);
  auto* saveKey = new QAction(this);
  saveKey->setShortcut(QKeySequence::Save);
  connect(saveKey, &QAction::triggered, this, &AnalysisWindow::AskSaveProject);
  addActions({openKey, saveKey});
  // On a tab change, the distortion view gets the selected measurement's harmonics if they are
  // still missing, and a derived view flagged stale is computed now.
  connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
    if (CurrentView() == EView::Distortion) {
      BuildSelectedDistortion();
      RefreshDistortion();
    }
    if (m_stale[static_cast<size_t>(CurrentView())]) RefreshView(CurrentView());
  });
  connect(m_derived, &QFutureWatcherBase::finished, this, &AnalysisWindow::OnDerived);
  // A calibration picked in a list row goes through the same path as the public ChooseCalibration.
  connect(m_list, &MeasurementList::CalibrationChosen, this,
          [this](int id, ESource source, const QString& microphone) { ChooseCalibration(id, source, microphone); });
  // Names, colours, visibility and the selection change only the drawing,
  // save the selected measurement's harmonics, built when first needed.
  connect(m_list, &MeasurementList::Changed, this, [this] {
    BuildSelectedDistortion();
    RefreshViews();
  });
  // A status message tied to the removed measurement is cleared; other messages stay.
  connect(m_list, &MeasurementList::Removed, this, [this](int id) {
    if (id == m_statusAbout) ShowStatus(QString());
  });
  connect(m_worker, &AnalysisWorker::Finished, this, &AnalysisWindow::OnFinished);
  connect(m_rebuild, &ResponseRebuild::Finished, this, &AnalysisWindow::OnRebuilt);
  // Dragging the impulse view's gate marker sets the gate.
  connect(m_impulsePlot, &AnalysisPlot::MarkerMoved, this, &AnalysisWindow::OnGateDragged);
  RestoreGeometry();
  // An empty folder means the data directory's calibration folder; scanning it also fills the
  // list's microphone choices.
  SetCalibrationFolder(QString());
  RefreshBusy();
}

// Blocks until a derived computation under way has ended, so it does not outlive the window.
AnalysisWindow::~AnalysisWindow() { m_derived->waitForFinished(); }

void AnalysisWindow::AddTab(EView view, QWidget* page, const QString& title) {
  m_tabs->insertTab(static_cast<int>(view), page, title);
}

// Builds the minimum-phase band row; a change to either box marks that view stale and redraws,
// which recomputes the view when its tab is shown.
QWidget* AnalysisWindow::MakeBandBar() {
  auto* bar = new QWidget;
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(4, 2, 4, 2);
  m_bandFrom = new QDoubleSpinBox;
  m_bandTo = new QDoubleSpinBox;
  for (QDoubleSpinBox* box : {m_bandFrom, m_bandTo}) {
    box->setRange(0.0, kTopBandHz);
    box->setDecimals(0);
    box->setSuffix(" Hz");
    // Without keyboard tracking, a typed value counts only once it is committed, so typing a
    // frequency does not start a computation per digit.
    box->setKeyboardTracking(false);
    box->setToolTip(
        "The band whose level the minimum phase is taken from; outside it the level is extended "
        "by its slope at the edge");
    connect(box, &QDoubleSpinBox::valueChanged, this, [this] {
      m_stale[static_cast<size_t>(EView::MinimumPhase)] = true;
      RefreshViews();
    });
  }
  // At zero, the boxes' minimum, the text reads range start or range end instead of 0 Hz.
  m_bandFrom->setSpecialValueText("range start");
  m_bandTo->setSpecialValueText("range end");
  auto* from = new QLabel("Level &band from");
  from->setBuddy(m_bandFrom);
  auto* to = new QLabel("u&p to");
  to->setBuddy(m_bandTo);
  row->addWidget(from);
  row->addWidget(m_bandFrom);
  row->addWidget(to);
  row->addWidget(m_bandTo);
  row->addStretch(1);
  return bar;
}

// Builds the toolbar; smoothing, calibration and gate changes each trigger a full Rebuild, while
// the phase box only shows or hides the response plot's right axis.
QWidget* AnalysisWindow::MakeToolBar() {
  auto* bar = new QWidget;
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  m_smoothing = new QComboBox;
  // Each entry carries its fraction as data: 0 reads No smoothing and 3 would read 1/3 octave;
  // Options and SetSmoothing use that data, not the index.
  for (const int32_t n : kSmoothings)
    m_smoothing->addItem(n == 0 ? QString("No smoothing") : QString("1/%1 octave").arg(n), n);
  m_phase = new QCheckBox("P&hase");
  m_phase->setChecked(true);
  m_calibrated = new QCheckBox("&Calibration");
  m_calibrated->setChecked(true);
  m_calibrated->setToolTip("Subtract each recording's calibration (chosen per recording in the list)");
  m_gate = new QDoubleSpinBox;
  m_gate->setRange(0.0, kMaxGateMs);
  m_gate->setDecimals(1);
  m_gate->setSuffix(" ms");
  // At 0, the box's minimum, the gate reads off and the response is ungated.
  m_gate->setSpecialValueText("off");
  // With keystrokes tracked, every edit rebuilds; a gated build is short enough for that.
  m_gate->setKeyboardTracking(true);
  m_gate->setToolTip("Gate: the window on the impulse response after its peak (off: ungated)");
  m_smoothing->setObjectName("smoothingBox");
  m_phase->setObjectName("phaseCheck");
  m_calibrated->setObjectName("calibrationCheck");
  m_gate->setObjectName("gateBox");
  m_busy = new QProgressBar;
  // A range of 0 to 0 shows a busy bar with no progress value; RefreshBusy only shows or hides it.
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
  // A second handler on the same signal flags the derived views stale, so they are recomputed with
  // the new gate when shown.
  connect(m_gate, &QDoubleSpinBox::valueChanged, this, [this] {
    // The derived views follow the gate too.
    for (size_t v = static_cast<size_t>(EView::GroupDelay); v < m_stale.size(); ++v)
      m_stale[v] = true;
  });
  return bar;
}

// Builds the export menu from kExports; each entry calls AskExport with the EExport of its row.
QWidget* AnalysisWindow::MakeExportButton() {
  auto* button = new QToolButton;
  button->setText("E&xport");
  button->setObjectName("exportButton");
  button->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(button);
  for (size_t i = 0; i < std::size(kExports); ++i) {
    const auto kind = static_cast<EExport>(i);
    QAction* action = menu->addAction(kExports[i].m_menu, this, [this, kind] { AskExport(kind); });
    // View as CSV is enabled afresh each time the menu opens, and only for a derived view or the
    // impedance view, the views Export can write a CSV for.
    if (kind == EExport::ViewCsv) {
      connect(menu, &QMenu::aboutToShow, this,
              [this, action] { action->setEnabled(Derived(CurrentView()) || CurrentView() == EView::Impedance); });
    }
  }
  // Ctrl+C anywhere in the window copies the view (an edited name keeps its own copy).
  QAction* copy =
      menu->addAction("Copy view", QKeySequence::Copy, this, [this] { Plot(CurrentView()).CopyToClipboard(); });
  // The copy action is also added to the window, so its shortcut works without the menu open.
  addAction(copy);
  button->setMenu(menu);
  return button;
}

// Reuses the owner's analysis window if it is already a direct child, so prefs only count when the
// window is first made; without activate, the window is shown without taking focus.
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

// The list entry appears at once under the file's complete base name (a.b.wav gives a.b); the
// worker fills it later through OnFinished.
int AnalysisWindow::AddRecording(const QString& path) {
  const int id = m_list->Add(QFileInfo(path).completeBaseName());
  m_worker->AnalyseFile(id, path, MakeJobOptions());
  RefreshBusy();
  return id;
}

// The samples go to the worker together with the microphone name last set by SetCalibration.
int AnalysisWindow::AddSamples(const QString& name, std::vector<int16_t> samples, double fMin, double fMax,
                               int32_t sweeps) {
  const int id = m_list->Add(name);
  m_worker->AnalyseSamples(id, std::move(samples), fMin, fMax, sweeps, m_microphone, MakeJobOptions());
  RefreshBusy();
  return id;
}

// Adds an entry that is never analysed: it is marked failed with the reason at once, and the
// status line, tied to this entry, says why.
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

// Returns false only when a non-empty path cannot be read; the name is stored either way and used
// for samples added later.
bool AnalysisWindow::SetCalibration(const QString& path, const QString& name) {
  // Only the name travels with a measurement, as it does in a recording's
  // tags: the file is looked for in the calibration folder.
  m_microphone = name.toStdString();
  return path.isEmpty() || QFileInfo(path).isReadable();
}

// With no prefs, an empty folder stays empty, and ScanMicrophones then offers no microphones.
void AnalysisWindow::SetCalibrationFolder(const QString& folder) {
  m_calibrationFolder = folder;
  if (m_calibrationFolder.isEmpty() && m_prefs != nullptr) {
    CDataDirectories directories(*m_prefs, QCoreApplication::applicationDirPath().toUtf8().constData());
    m_calibrationFolder = QString::fromStdString(directories.Resolve(CDataDirectories::kCalibFiles));
  }
  ScanMicrophones();
}

// Read once per opening of the window (a file saved meanwhile by the chart
// tracer then appears), not once per recording added.
void AnalysisWindow::ScanMicrophones() {
  // The list is rebuilt from scratch: each calibration file found becomes a name and path pair,
  // and the measurement list is offered the names in that order.
  m_microphones.clear();
  if (!m_calibrationFolder.isEmpty()) {
    MicrophoneCalibrations folder;
    const std::string directory = m_calibrationFolder.toStdString();
    folder.SetStartDirectory(directory.c_str(), directory.c_str());
    folder.ScanCalibrationFiles();
    for (int32_t i = 0; i < folder.Count(); ++i)
      m_microphones.emplace_back(folder.Name(i), folder.Path(i));
  }
  std::vector<std::string> names;
  for (const auto& [name, path] : m_microphones)
    names.push_back(name);
  m_list->SetMicrophones(std::move(names));
}

const RecordingCalibration::Microphones& AnalysisWindow::Microphones() const { return m_microphones; }

// Returns true when the choice took effect. A power average refuses any choice and shows its
// stored reason, since each of its members keeps its own calibration.
bool AnalysisWindow::ChooseCalibration(int id, ESource source, const QString& microphone) {
  AnalysisMeasurement* m = m_list->Find(id);
  if (m == nullptr || !Ready(*m)) return false;
  if (!m->m_powerOf.empty()) {
    ShowStatus(m->m_name + ": " + QString::fromStdString(m->m_calibration.m_problem), id);
    m_list->ShowCalibration(id);
    return false;
  }
  std::string name = microphone.toStdString();
  // Recorded takes the microphone named in the recording itself, None drops the name, and Chosen
  // keeps the one picked.
  if (source == ESource::Recorded) name = m->m_recordedMicrophone;
  if (source == ESource::None) name.clear();
  RecordingCalibration chosen = RecordingCalibration::Named(source, name, Microphones());
  if (source == ESource::Chosen && chosen.m_points == nullptr && m->m_calibration.m_source == ESource::Chosen &&
      m->m_calibration.m_microphone == name && m->m_calibration.m_points != nullptr) {
    chosen = m->m_calibration;  // a project's own file, not in this folder
  }
  if (source == ESource::None) chosen = RecordingCalibration::None();
  // A failed choice is still stored with its problem text so the list shows it; that measurement
  // is then rebuilt without calibration points.
  const bool applied = chosen.m_points != nullptr || source == ESource::None;
  if (!applied) ShowStatus(m->m_name + ": " + QString::fromStdString(chosen.m_problem), id);
  m->m_calibration = std::move(chosen);
  m_list->ShowCalibration(id);
  Rebuild();
  return applied;
}

void AnalysisWindow::SetGateMs(double ms) { m_gate->setValue(ms); }

// A fraction the box does not offer is ignored, and the smoothing stays as it was.
void AnalysisWindow::SetSmoothing(int32_t fraction) {
  const int index = m_smoothing->findData(fraction);
  if (index >= 0) m_smoothing->setCurrentIndex(index);
}

void AnalysisWindow::SetCalibrationApplied(bool on) { m_calibrated->setChecked(on); }
void AnalysisWindow::SetPhaseShown(bool on) { m_phase->setChecked(on); }
void AnalysisWindow::SetView(EView view) { m_tabs->setCurrentIndex(static_cast<int>(view)); }

void AnalysisWindow::SetMinimumPhaseBand(double fromHz, double toHz) {
  m_bandFrom->setValue(fromHz);
  m_bandTo->setValue(toHz);
}

AnalysisWindow::EView AnalysisWindow::CurrentView() const { return static_cast<EView>(m_tabs->currentIndex()); }

AnalysisPlot& AnalysisWindow::Plot(EView view) { return *m_plots[static_cast<size_t>(view)]; }

// Busy while any recording waits for the worker, an ungated rebuild runs, a derived view is being
// computed, or the impedance page is working.
bool AnalysisWindow::Busy() const {
  return m_worker->Pending() > 0 || m_rebuild->Running() || m_derivedPending || m_impedance->Busy();
}

// Null when the calibration box is unchecked, so every build then ignores calibration.
const CCalibrationPoints* AnalysisWindow::CalibrationOf(const AnalysisMeasurement& m) const {
  return m_calibrated->isChecked() ? m.m_calibration.m_points.get() : nullptr;
}

// The options every measurement shares; each brings its own calibration.
CResponseOptions AnalysisWindow::Options() const {
  CResponseOptions options;
  options.m_gateMs = m_gate->value();
  options.m_smoothing = m_smoothing->currentData().toInt();
  return options;
}

AnalysisWorker::JobOptions AnalysisWindow::MakeJobOptions() const {
  return {Options(), m_calibrated->isChecked(), Microphones()};
}

// Takes the worker's result into the measurement if it is still in the list; the measurement is
// ready only if a deconvolution came back.
void AnalysisWindow::OnFinished(int id, const AnalysisWorker::Result& result) {
  AnalysisMeasurement* m = m_list->Find(id);
  if (m != nullptr) {
    m->m_deconvolution = result.m_deconvolution;
    m->m_state = m->m_deconvolution ? AnalysisMeasurement::EState::Ready : AnalysisMeasurement::EState::Failed;
    m->m_error = result.m_error;
    m->m_recording = result.m_recording;
    m->m_impulse = result.m_impulse;
    m->m_calibration = result.m_calibration;
    m->m_recordedMicrophone = result.m_recordedMicrophone;
    m_list->ShowState(id);
    m_list->ShowCalibration(id);
    if (!result.m_error.isEmpty()) ShowStatus(m->m_name + ": " + result.m_error, id);
    if (m->m_deconvolution) {
      // The worker's response serves while the options are still those it was
      // built with; only a change meanwhile costs a build on this thread.
      const CResponseOptions now = Options();
      const CResponseOptions& then = result.m_options.m_options;
      // Example: a result built with a 5 ms gate while the box now reads 8 ms is rebuilt here with
      // 8 ms.
      if (now.m_gateMs == then.m_gateMs && now.m_smoothing == then.m_smoothing &&
          m_calibrated->isChecked() == result.m_options.m_calibrated) {
        m->m_response = *result.m_response;
      } else {
        Build(*m, m_list->Selected(), now);
      }
    }
    // Only the distortion view needs the harmonics, so they are built here only while that view is
    // shown.
    if (CurrentView() == EView::Distortion) BuildSelectedDistortion();
    RefreshViews();
  }
  // Also runs for a removed measurement, so the pending count and the busy bar stay current.
  RefreshBusy();
  if (!Busy()) emit AnalysisDone();
}

// Example: three pending recordings read Analysing 3 recordings..., and one reads Analysing 1
// recording.... At zero, only a message starting with Analysing is cleared, so other messages
// stay.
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
  // An ungated rebuild still under way is dropped before a new round starts.
  m_rebuild->Drop();
  // Gated builds, and the case with nothing ready, finish here before returning; a gate of 0 takes
  // the ungated path below.
  if (options.m_gateMs > 0.0 || ready.empty()) {
    // Each build is independent and reads only shared constants: spread over
    // the cores, the interface waits for the slowest rather than for the sum.
    QtConcurrent::blockingMap(ready, [&](AnalysisMeasurement* m) { Build(*m, selected, options); });
    RefreshViews();
    RefreshBusy();
    return;
  }
  std::vector<ResponseRebuild::Job> jobs;
  const bool calibrated = m_calibrated->isChecked();
  for (AnalysisMeasurement* m : ready) {
    // A power average is built from its members here: the rebuild knows deconvolutions only.
    if (!m->m_powerOf.empty()) {
      Build(*m, selected, options);
      continue;
    }
    // Each job carries the id, the deconvolution, whether harmonics are wanted (only for the
    // selected measurement while the distortion view is shown), and the calibration points if the
    // box is checked.
    jobs.push_back({m->m_id, m->m_deconvolution, m == selected && CurrentView() == EView::Distortion,
                    calibrated ? m->m_calibration.m_points : nullptr});
  }
  // The results come back in OnRebuilt, and the busy bar shows in the meantime.
  m_rebuild->Start(std::move(jobs), options);
  RefreshBusy();
}

// Only measurements still present and ready take their response; the harmonics are then rebuilt
// for the current selection if the distortion view is shown.
void AnalysisWindow::OnRebuilt(const QList<ResponseRebuild::Result>& results) {
  for (const ResponseRebuild::Result& result : results) {
    // A measurement removed meanwhile is not there to take its result.
    AnalysisMeasurement* m = m_list->Find(result.m_id);
    if (m != nullptr && Ready(*m)) m->m_response = result.m_response;
  }
  if (CurrentView() == EView::Distortion) BuildSelectedDistortion();  // the selection may have moved meanwhile
  RefreshViews();
  RefreshBusy();
  if (!Busy()) emit AnalysisDone();
}

// Rebuilds the selected measurement when it has no harmonics yet; Build adds harmonics only while
// the distortion view is current, so from another view this rebuilds the response without them.
void AnalysisWindow::BuildSelectedDistortion() {
  AnalysisMeasurement* selected = m_list->Selected();
  if (selected != nullptr && Ready(*selected) && selected->m_response.m_distortion.empty())
    Build(*selected, selected, Options());
}

// Power averages are recomputed from their members; any other measurement is rebuilt from its own
// deconvolution with its own calibration, with harmonics only for the selected one while the
// distortion view is shown.
void AnalysisWindow::Build(AnalysisMeasurement& m, const AnalysisMeasurement* selected,
                           const CResponseOptions& options) {
  if (!m.m_powerOf.empty()) {
    // The grids agreed when it was made and the options give every member the same one.
    MeasurementAverage::Power(m.m_powerOf, options, m_calibrated->isChecked(), m.m_response);
    return;
  }
  CResponseOptions own = options;
  own.m_calibration = CalibrationOf(m);
  const bool distortion = selected != nullptr && selected->m_id == m.m_id && CurrentView() == EView::Distortion;
  ResponseRebuild::Build(*m.m_deconvolution, distortion, own, m.m_response);
}

void AnalysisWindow::RefreshViews() {
  // The plain views cost little and are always kept; the derived ones wait
  // until they are shown.
  RefreshResponse();
  RefreshImpulse();
  RefreshDistortion();
  // Every derived view is flagged stale, and only the one on screen is recomputed now.
  for (size_t v = static_cast<size_t>(EView::GroupDelay); v < m_stale.size(); ++v)
    m_stale[v] = true;
  if (Derived(CurrentView())) RefreshView(CurrentView());
}

// Clears the view's stale flag before drawing; a derived view starts an off-thread computation
// instead.
void AnalysisWindow::RefreshView(EView view) {
  m_stale[static_cast<size_t>(view)] = false;
  switch (view) {
    case EView::Response:
      RefreshResponse();
      break;
    case EView::Impulse:
      RefreshImpulse();
      break;
    case EView::Distortion:
      RefreshDistortion();
      break;
    case EView::Impedance:
      break;  // drawn when its recording is analysed
    default:
      StartDerived(view);
      break;
  }
}

// A derived view of the measurements as they are now, worked out off this
// thread; a newer one supersedes it (its result is then dropped).
void AnalysisWindow::StartDerived(EView view) {
  DerivedViews::Input input;
  input.m_kind = KindOf(view);
  input.m_gateMs = m_gate->value();
  input.m_bandFromHz = m_bandFrom->value();
  input.m_bandToHz = m_bandTo->value();
  const AnalysisMeasurement* selected = m_list->Selected();
  const auto add = [&](const AnalysisMeasurement& m) {
    input.m_measurements.push_back({m.m_name, m.m_colour, m.m_deconvolution, m.m_response,
                                    m_calibrated->isChecked() ? m.m_calibration.m_points : nullptr});
  };
  // Every view but group delay gets only the selected measurement, even when it is hidden; group
  // delay takes it only when visible, then adds every other visible ready measurement.
  if (selected != nullptr && Ready(*selected) && (selected->m_visible || view != EView::GroupDelay)) add(*selected);
  if (view == EView::GroupDelay) {
    for (const AnalysisMeasurement& m : m_list->Items())
      if (Ready(m) && m.m_visible && &m != selected) add(m);
  }
  // The view is remembered, so OnDerived draws the result into the plot it was computed for even
  // if the tab changes meanwhile.
  m_derivedView = view;
  // A superseded view is not waited for: one not yet started never starts,
  // one under way runs out on its own copies and its result is never taken.
  m_derived->cancel();
  m_derivedPending = true;
  m_derived->setFuture(QtConcurrent::run([input] { return DerivedViews::Compute(input); }));
  RefreshBusy();
}

// Takes only a finished result of the pending computation; a cancelled future has no result and is
// ignored. The watcher is then reset to an empty future.
void AnalysisWindow::OnDerived() {
  if (!m_derivedPending || m_derived->isRunning() || m_derived->future().resultCount() == 0) return;
  m_derivedPending = false;
  DerivedViews::Output out = m_derived->result();
  AnalysisPlot& plot = Plot(m_derivedView);
  plot.SetTitle(out.m_title);
  plot.SetMap(std::move(out.m_map));
  plot.SetSeries(std::move(out.m_series));
  // Kept for the View as CSV export, which writes it unchanged.
  m_derivedCsv = out.m_csv;
  m_derived->setFuture(QFuture<DerivedViews::Output>());
  RefreshBusy();
  if (!Busy()) emit AnalysisDone();
}

// Waits for a pending derived view and takes its result at once, so an export sees it without a
// return to the event loop.
void AnalysisWindow::FinishDerived() {
  if (!m_derivedPending) return;
  m_derived->waitForFinished();
  OnDerived();
}

// Two series per visible ready measurement: its level, and its phase, dashed on the right axis and
// left out of the legend.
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
  // Below about 1/gate the gated response is not valid: the builder says where.
  double validFrom = 0.0;
  // The strictest limit wins: with visible gated measurements reliable from 120 Hz and from 250
  // Hz, the plot marks 250 Hz; when ungated, nothing is marked.
  for (const AnalysisMeasurement& m : m_list->Items()) {
    if (Ready(m) && m.m_visible && m_gate->value() > 0.0)
      validFrom = std::max(validFrom, m.m_response.m_reliableFromHz);
  }
  m_responsePlot->SetValidFrom(
      validFrom, validFrom > 0.0 ? QString("gated: valid above %1 Hz").arg(validFrom, 0, 'f', 0) : QString());
}

void AnalysisWindow::RefreshImpulse() {
  // Worked out with the analysis: drawing it costs the interface no transform.
  const int32_t lead = AnalysisWorker::ImpulseLead();
  std::vector<PlotSeries> series;
  for (const AnalysisMeasurement& m : m_list->Items()) {
    if (!Ready(m) || !m.m_visible || m.m_impulse == nullptr) continue;
    // Sample i is placed at (i - lead) / kSamplesPerMs milliseconds, so the sample at index lead
    // sits at 0 ms and earlier samples at negative times.
    PlotSeries s{m.m_name, m.m_colour, {}, *m.m_impulse};
    s.m_x.resize(s.m_y.size());
    for (size_t i = 0; i < s.m_x.size(); ++i)
      s.m_x[i] = (static_cast<double>(i) - lead) / AnalysisWorker::kSamplesPerMs;
    series.push_back(std::move(s));
  }
  m_impulsePlot->SetSeries(std::move(series));
  const double gate = m_gate->value();
  // Two markers: a fixed one before zero where the gate's lead begins, and the draggable gate end;
  // OnGateDragged acts only on the second, index 1.
  if (gate > 0.0) {
    const double gateLead = CResponseBuilder::GateLeadMs(gate);
    m_impulsePlot->SetMarkers({-gateLead, gate}, {false, true});
  } else {
    m_impulsePlot->SetMarkers({}, {});
  }
}

// Draws the selected measurement's harmonics, or nothing when it has none yet; the title is only
// set when there is data.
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
      // Harmonics are stored relative to the fundamental, so each is drawn at the fundamental plus
      // its dBc: a 90 dB fundamental with H2 at -40 dBc draws H2 at 50 dB. H2 is entry 0.
      for (const CDistortionPoint& p : points) {
        s.m_y.push_back(k == 1 ? p.m_fundamentalDb : p.m_fundamentalDb + p.m_harmonicDbc[static_cast<size_t>(k - 2)]);
      }
      series.push_back(std::move(s));
    }
    // THD is given in percent, so it goes on the right axis, dashed to set it apart from the level
    // curves.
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
  // Example: with the spin box's default step of 1, the gate cannot be dragged below 0.1 ms, so
  // dragging to zero never turns the gate off; it also stops at kMaxGateMs.
  if (index != 1) return;
  // The spin box holds the gate: setting it rebuilds everything at once.
  m_gate->setValue(std::clamp(x, m_gate->singleStep() / 10.0, kMaxGateMs));
}

// Starts the dialog in the folder stored under the Wav preference, or in the folder of the file
// stored there; a cancelled dialog adds nothing.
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

// Writes one export to path, or returns false with error set. The ungated rebuild and any stale or
// pending derived view are brought up to date first, so the file matches the current options and
// view.
bool AnalysisWindow::Export(EExport kind, const QString& path, QString& error) {
  // What is written is what the options say, not what a rebuild under way
  // has not yet replaced.
  m_rebuild->Finish();
  const EView view = CurrentView();
  if (Derived(view) && m_stale[static_cast<size_t>(view)]) RefreshView(view);
  FinishDerived();
  // On the impedance tab, View as CSV is the impedance page's own CSV and needs no selected
  // measurement.
  if (kind == EExport::ViewCsv && view == EView::Impedance)
    return m_impedance->Export(ImpedancePage::EFile::Csv, path, error);
  const AnalysisMeasurement* m = m_list->Selected();
  // Images and impedance files come from the view or the impedance page; every other kind, View as
  // CSV included, needs an analysed selected measurement.
  const bool needsResponse =
      kind != EExport::Png && kind != EExport::Svg && kind != EExport::Zma && kind != EExport::DriverJson;
  if (kind == EExport::ViewCsv && !Derived(view)) {
    error = "the view shown has no CSV of its own (export the response or the distortion)";
    return false;
  }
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
    case EExport::Distortion: {
      // The harmonics are built when the distortion view is shown; else now.
      CResponse harmonics;
      const CResponse* with = &m->m_response;
      // Harmonics built here go into a local response and are not kept in the measurement.
      if (m->m_response.m_distortion.empty()) {
        CResponseOptions own = Options();
        own.m_calibration = CalibrationOf(*m);
        ResponseRebuild::Build(*m->m_deconvolution, true, own, harmonics);
        with = &harmonics;
      }
      return AnalysisExport::SaveText(
          path, [with](FILE* f) { return CResponseText::WriteDistortion(f, *with); }, error);
    }
    case EExport::ViewCsv:
      // The CSV last taken by OnDerived, for the view now shown.
      return AnalysisExport::Save(path, m_derivedCsv, error);
    case EExport::ImpulseWav: {
      // The impulse file follows the current gate.
      const std::vector<double> impulse = CResponseBuilder::ImpulseFile(*m->m_deconvolution, m_gate->value());
      return AnalysisExport::SaveText(
          path, [&](FILE* f) { return CResponseText::WriteFloatWave(f, impulse); }, error);
    }
    case EExport::Png: {
      // The image is encoded into memory first, so Save writes it and reports errors the same way
      // as for the other kinds.
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      Plot(view).ToImage().save(&buffer, "PNG");
      return AnalysisExport::Save(path, bytes, error);
    }
    case EExport::Svg:
      return AnalysisExport::Save(path, Plot(view).ToSvg(), error);
    case EExport::Zma:
      return m_impedance->Export(ImpedancePage::EFile::Zma, path, error);
    case EExport::DriverJson:
      return m_impedance->Export(ImpedancePage::EFile::Json, path, error);
  }
  return false;
}

// A file chosen in the dialog (starting in the folder remembered under key),
// handed to step; the status line says how it went, and the folder is
// remembered once a step succeeded.
void AnalysisWindow::WithFile(const FileStep& how, const std::function<bool(const QString&, QString&)>& step) {
  char stored[CUtil::kPathSize] = "";
  if (m_prefs != nullptr) m_prefs->GetString(stored, how.m_key, "");
  std::string chosen;
  const QByteArray offered = how.m_offered.toUtf8();
  // A cancelled dialog returns silently: no status message, and no folder is remembered.
  if (!(how.m_save ? m_files->SaveFile(how.m_extension, offered.constData(), stored, chosen)
                   : m_files->OpenFile(how.m_extension, offered.constData(), stored, chosen))) {
    return;
  }
  const QString path = QString::fromStdString(chosen);
  QString error;
  if (!step(path, error)) {
    ShowStatus(how.m_failed + error);
    return;
  }
  ShowStatus(how.m_done + path);
  // The folder, not the file, is stored, and only after success, so a failed step leaves the
  // remembered folder as it was.
  if (m_prefs != nullptr) m_prefs->SetString(QFileInfo(path).absolutePath().toUtf8().constData(), how.m_key);
}

void AnalysisWindow::AskExport(EExport kind) {
  const ExportKind& what = kExports[static_cast<size_t>(kind)];
  // The dialog offers the selected measurement's name.
  const AnalysisMeasurement* selected = m_list->Selected();
  QString base = selected != nullptr ? selected->m_name : QString("Analysis");
  // Impedance files, and any export made from the impedance tab, are named after the impedance
  // recording instead, or Impedance when it has no name.
  if (kind == EExport::Zma || kind == EExport::DriverJson || CurrentView() == EView::Impedance)
    base = m_impedance->Shown().m_name.isEmpty() ? QString("Impedance") : m_impedance->Shown().m_name;
  // Example: Distortion as CSV with Woofer selected offers Woofer distortion.csv; with nothing
  // selected it offers Analysis distortion.csv.
  WithFile({true, kExportDirectory, what.m_extension, base + what.m_suffix + "." + what.m_extension,
            "Export failed: ", "Saved "},
           [this, kind](const QString& path, QString& error) { return Export(kind, path, error); });
}

// Averages the listed measurements into a new list entry and returns its id, or 0 with error set.
// Ids not in the list are skipped, and any measurement that is not ready stops the whole average.
int AnalysisWindow::Average(const std::vector<int>& ids, QString& error) {
  std::vector<MeasurementAverage::Member> members;
  QStringList names;
  const AnalysisMeasurement* first = nullptr;  // the calibration of a vector average is its first member's
  for (const int id : ids) {
    const AnalysisMeasurement* m = m_list->Find(id);
    if (m == nullptr) continue;
    if (first == nullptr) first = m;
    if (!Ready(*m)) {
      error = m->m_name + " is not analysed";
      return 0;
    }
    // A power average stands for its members.
    if (!m->m_powerOf.empty()) {
      members.insert(members.end(), m->m_powerOf.begin(), m->m_powerOf.end());
    } else {
      members.push_back({m->m_deconvolution, m->m_calibration.m_points});
    }
    names.push_back(m->m_name);
  }
  // Counts the chosen entries, not their members: a power average of three measurements selected
  // alone is one name and is refused.
  if (names.size() < 2) {
    error = "select two or more analysed measurements to average";
    return 0;
  }
  // Members that share a timing are averaged as vectors into a new deconvolution with the first
  // entry's calibration; otherwise a power average keeps the members and is rebuilt from them on
  // each option change.
  const EAlignment alignment = MeasurementAverage::AlignmentOf(members);
  AnalysisMeasurement average;
  average.m_averageNote = QString::fromUtf8(CResponseAverage::Describe(alignment)) + " of " + names.join(", ");
  if (alignment == EAlignment::None) {
    average.m_powerOf = members;
    // A power average borrows its first member's deconvolution, so the impulse it shows and
    // exports is that member's.
    average.m_deconvolution = members.front().m_deconvolution;
    average.m_calibration = RecordingCalibration::None();
    average.m_calibration.m_problem = "each of the averaged measurements keeps its own calibration";
  } else {
    average.m_deconvolution = MeasurementAverage::Vector(members, alignment);
    average.m_calibration = first->m_calibration;
    average.m_recordedMicrophone = first->m_recordedMicrophone;
  }
  // The power response is worked out before anything is added to the list, so a failure leaves the
  // list unchanged.
  if (alignment == EAlignment::None &&
      !MeasurementAverage::Power(members, Options(), m_calibrated->isChecked(), average.m_response)) {
    error = "the measurements share no frequency band";
    return 0;
  }
  average.m_impulse = AnalysisWorker::ImpulseOf(*average.m_deconvolution);
  const QString kind = alignment == EAlignment::None ? "power" : "vector";
  // The list assigns the id, name (for example Average of 3 (vector)) and colour; these are copied
  // into the finished average before it replaces the new entry.
  const int id = m_list->Add(QString("Average of %1 (%2)").arg(names.size()).arg(kind));
  AnalysisMeasurement* m = m_list->Find(id);
  average.m_id = id;
  average.m_name = m->m_name;
  average.m_colour = m->m_colour;
  average.m_state = AnalysisMeasurement::EState::Ready;
  *m = std::move(average);
  // A vector average still needs its response built; a power average already got one from Power
  // above.
  if (m->m_powerOf.empty()) Build(*m, m_list->Selected(), Options());
  m_list->ShowState(id);
  m_list->ShowCalibration(id);
  ShowStatus(m->m_name + ": " + m->m_averageNote, id);
  RefreshViews();
  return id;
}

// The chosen file goes to the impedance page, which analyses it on its own and reports through
// OnImpedance, so this step always counts as success.
void AnalysisWindow::AskImpedance() {
  WithFile({false, kImpedanceDirectory, "wav", "*.wav", "Not loaded: ", "Analysing the impedance of "},
           [this](const QString& path, QString&) {
             m_impedance->Load(path);
             RefreshBusy();
             return true;
           });
}

// Shows the impedance name on success, or the page's summary when there was an error.
void AnalysisWindow::OnImpedance() {
  const ImpedancePage::Result& shown = m_impedance->Shown();
  ShowStatus(shown.m_error.isEmpty() ? QString("Impedance of %1").arg(shown.m_name) : m_impedance->Summary());
  RefreshBusy();
  if (!Busy()) emit AnalysisDone();
}

void AnalysisWindow::AverageSelected() {
  QString error;
  if (Average(m_list->SelectedIds(), error) == 0) ShowStatus("Not averaged: " + error);
}

// Writes the options and every measurement to a project file. It stops without saving at the first
// measurement that is an average or has no recording, and names that measurement in error.
bool AnalysisWindow::SaveProject(const QString& path, QString& error) {
  MeasurementProject project;
  ProjectOptions& o = project.m_options;
  o.m_gateMs = m_gate->value();
  o.m_smoothing = m_smoothing->currentData().toInt();
  o.m_phaseShown = m_phase->isChecked();
  o.m_calibrated = m_calibrated->isChecked();
  o.m_view = static_cast<int32_t>(CurrentView());
  o.m_bandFromHz = m_bandFrom->value();
  o.m_bandToHz = m_bandTo->value();
  for (const AnalysisMeasurement& m : m_list->Items()) {
    if (!m.m_averageNote.isEmpty()) {
      error = m.m_name + " is an average, which a project does not hold yet: remove it to save the project";
      return false;
    }
    if (m.m_recording == nullptr) {
      error = m.m_name + (m.m_state == AnalysisMeasurement::EState::Working ? " is still being analysed"
                                                                            : " has no recording to save");
      return false;
    }
    const RecordingCalibration& c = m.m_calibration;
    // Each entry keeps its recording and its calibration choice, and the contents of a loaded
    // calibration file go along with it.
    project.m_measurements.push_back({m.m_name.toStdString(), m.m_colour.name().toStdString(), m.m_visible,
                                      *m.m_recording, c.m_source, c.m_microphone,
                                      c.m_file != nullptr ? *c.m_file : std::string()});
  }
  const ImpedancePage::Result& impedance = m_impedance->Shown();
  // The impedance is saved only once it has a recording and an analysed curve; fitted driver
  // parameters travel as JSON text captured in memory.
  if (impedance.m_recording != nullptr && !impedance.m_impedance.m_frequency.empty()) {
    QByteArray parameters;
    if (impedance.m_fitted) {
      AnalysisExport::Capture(
          [&impedance](FILE* f) { return ImpedanceText::WriteJson(f, impedance.m_parameters, nullptr); }, parameters);
    }
    project.m_impedance = {impedance.m_name.toStdString(), *impedance.m_recording, impedance.m_rOhm,
                           impedance.m_driverChannel, parameters.toStdString()};
  }
  std::string why;
  if (!project.Save(path.toStdString(), why)) {
    error = QString::fromStdString(why);
    return false;
  }
  return true;
}

// Replaces the list with a project's measurements, which the worker analyses again; a file that
// fails to load leaves everything as it was.
bool AnalysisWindow::OpenProject(const QString& path, QString& error) {
  MeasurementProject project;
  std::string why;
  if (!project.Load(path.toStdString(), why)) {
    error = QString::fromStdString(why);
    return false;
  }
  // Everything is read and checked: only now is the list replaced.
  m_rebuild->Drop();
  m_list->Clear();
  const ProjectOptions& o = project.m_options;
  {
    // One rebuild once everything is set, not one per option.
    const QSignalBlocker gate(m_gate), smoothing(m_smoothing), calibrated(m_calibrated), from(m_bandFrom), to(m_bandTo);
    m_gate->setValue(o.m_gateMs);
    SetSmoothing(o.m_smoothing);
    m_calibrated->setChecked(o.m_calibrated);
    m_bandFrom->setValue(o.m_bandFromHz);
    m_bandTo->setValue(o.m_bandToHz);
  }
  // The phase box only toggles an axis, so it needs no blocking.
  m_phase->setChecked(o.m_phaseShown);
  // A stored view outside the known range is ignored, and the current tab stays.
  if (o.m_view >= 0 && o.m_view < kViews) SetView(static_cast<EView>(o.m_view));
  // Made after the options are set, so every re-analysis uses the project's gate, smoothing and
  // calibration choice.
  const AnalysisWorker::JobOptions job = MakeJobOptions();
  for (const ProjectMeasurement& p : project.m_measurements) {
    const int id = m_list->Add(QString::fromStdString(p.m_name));
    m_list->SetColour(id, QColor(QString::fromStdString(p.m_colour)));
    m_list->SetVisible(id, p.m_visible);
    m_worker->AnalyseProject(id, p, job);
  }
  const ProjectImpedance& impedance = project.m_impedance;
  if (impedance.m_recording.empty()) {
    m_impedance->Clear();
  } else {
    m_impedance->Load(QString::fromStdString(impedance.m_name), impedance.m_recording, impedance.m_resistorOhm,
                      impedance.m_driverChannel);
  }
  // The blocked band boxes never flagged their view stale; RefreshViews flags every derived view
  // stale anyway.
  RefreshViews();
  RefreshBusy();
  return true;
}

void AnalysisWindow::AskSaveProject() {
  WithFile({true, kProjectDirectory, MeasurementProject::kExtension,
            QString("Measurements.") + MeasurementProject::kExtension, "Project not saved: ", "Saved "},
           [this](const QString& path, QString& error) { return SaveProject(path, error); });
}

void AnalysisWindow::AskOpenProject() {
  WithFile({false, kProjectDirectory, MeasurementProject::kExtension, QString("*.") + MeasurementProject::kExtension,
            "Project not opened: ", "Opened "},
           [this](const QString& path, QString& error) { return OpenProject(path, error); });
}

// The id records which measurement the message is about, so removing that measurement clears the
// line.
void AnalysisWindow::ShowStatus(const QString& text, int about) {
  m_status->setText(text);
  m_status->setToolTip(text);
  m_statusAbout = about;
}

// The stored values are used only when all four are present; otherwise the default size, bounded
// to the free screen area, is used and the position is left as it is.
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
  // Stored sizes below the minimum are raised: a stored 200 by 100 becomes 400 by 300.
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

// Only a show requested by the program, not a spontaneous one from the window system, rescans the
// calibration folder.
void AnalysisWindow::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) ScanMicrophones();
  QWidget::showEvent(event);
}

// The geometry is stored on hide as well as on close, so a window that is hidden without being
// closed also remembers its place.
void AnalysisWindow::hideEvent(QHideEvent* event) {
  StoreGeometry();
  QWidget::hideEvent(event);
}
