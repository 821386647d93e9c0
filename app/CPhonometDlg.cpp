/*
 * Implements the main measurement window. It builds the controls and graph window, connects the
 * buttons and sliders to their commands, and fills the device lists and slider positions from the
 * preferences. After construction, three precise timers drive it. One applies the gain and volume
 * sliders, one feeds the level meter while no replay runs, and one repaints the graph when engine
 * threads have flagged new points. Engine notifications arrive on other threads and only set an
 * atomic flag or queue work onto the window's thread, while mouse handling maps positions into
 * plot coordinates to drag the graph cursor.
 */
#include "app/CPhonometDlg.h"

#include "app/CAboutBox.h"
#include "app/CGraphWindow.h"
#include "app/CLevelMeter.h"
#include "app/CPhonometApp.h"
#include "app/CStateButton.h"
#include "app/CUpDown.h"
#include "audio/DeviceCatalogue.h"
#include "common/CPreferences.h"
#include "common/CUtil.h"
#include "graph/CGraphPainter.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTimerEvent>
#include <cmath>

// The icon lives in the widgets library; static libraries register it by hand.
static void InitResources() { Q_INIT_RESOURCE(phonometrica); }

namespace {
// Gain positions are dB offsets from unity: position 12 is 0 dB, so position 18 asks GainOfDb for
// +6 dB and position 0 for -12 dB.
constexpr int32_t kSliderUnity = 12;  // gain slider position of 0 dB
constexpr int32_t kSliderMax = 24;
constexpr int32_t kDefaultVolume = 16;
// Caps both the input entries listed and searched and the count passed to ListOutputs.
constexpr int32_t kMaxListed = 32;
// The plot area inside the graph window, as the graph draws it.
constexpr int kPlotLeft = CGraphPainter::kPlotLeft;
// Distance from the graph window's top down to the plot's baseline; CursorInPlot uses it to
// measure y upward from that baseline.
constexpr int kPlotTopFromTop = CGraphPainter::kWindowHeight - CGraphPainter::kAxisV;
constexpr int kPlotColumns = CGraphPainter::kPlotColumns;
constexpr int kPlotRows = CGraphPainter::kPlotRows;
const QColor kStartIdleFace(180, 255, 180);
}  // namespace

CPhonometDlg::CPhonometDlg(CPhonometApp& app, const CDialogServices& dialogs, QWidget* parent)
    : QDialog(parent),
      m_app(app),
      m_session(*app.m_engine, app.m_graph, static_cast<IMeasurementListener*>(this)),
      m_dialogs(dialogs),
      m_prompt(dialogs.m_prompt),
      m_files(dialogs.m_files) {
  InitResources();
  setWindowTitle(QStringLiteral("Phonometrica"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // The graph window draws with the application's painter and view state; the application object
  // owns both and outlives this window in Main.
  m_graphWindow = new CGraphWindow(app.m_painter, app.m_state.m_view, this);
  m_controls.Build(this, m_graphWindow, app.m_painter.Palette());
  // Mouse tracking lets mouseMoveEvent change the cursor shape even when no button is pressed.
  setMouseTracking(true);
  ConnectControls();
  InitMainWindow();
}

// The indicator callback captures this, so it is removed before the window goes while the
// calibrations live on.
CPhonometDlg::~CPhonometDlg() {
  // The session unhooks the engine's notifications as it goes.
  m_app.m_micro.SetIndicator(nullptr);
}

void CPhonometDlg::ConnectControls() {
  CMainLayout& c = m_controls;
  connect(c.m_inputButton, &QPushButton::clicked, this, [this] { ToggleInput(); });
  connect(c.m_startButton, &QPushButton::clicked, this, [this] { StartStop(); });
  connect(c.m_calibButton, &QPushButton::clicked, this, [this] { CalibrationButton(); });
  // Release applies the gain at once; the settings timer also calls ApplyGain every tick, so
  // changes made without releasing the mouse, such as by keyboard, are still applied.
  connect(c.m_gainSlider, &QSlider::sliderReleased, this, [this] { ApplyGain(); });
  connect(c.m_volumeSlider, &QSlider::sliderReleased, this, [this] {
    if (m_session.OutputOpen()) ApplyVolume();
  });
  connect(c.m_fMinStepper, &CUpDown::PositionChange, this, [this](int d) { StepFMin(d); });
  connect(c.m_fMaxStepper, &CUpDown::PositionChange, this, [this](int d) { StepFMax(d); });
  connect(c.m_loadButton, &QPushButton::clicked, this, [this] { LoadRecording(); });
  connect(c.m_saveButton, &QPushButton::clicked, this, [this] { SaveRecording(); });
  connect(c.m_curveButton, &QPushButton::clicked, this, [this] { SaveCurvePicture(); });
  connect(c.m_printButton, &QPushButton::clicked, this, [this] { PrintCurve(); });
  connect(c.m_smoothButton, &QPushButton::clicked, this, [this] { ToggleSmoothing(); });
  connect(c.m_helpButton, &QPushButton::clicked, this, [this] { ShowHelp(); });
  connect(c.m_quitButton, &QPushButton::clicked, this, [this] { Quit(); });
}

void CPhonometDlg::InitMainWindow() {
  m_app.m_micro.SetIndicator([this](bool on) { SetCalibrationIndicator(on); });
  setWindowIcon(QIcon(QStringLiteral(":/phonometrica/icon.png")));
  m_dragging = false;
  m_currentCursor = m_arrowCursor;

  FillInputList();
  InitSliders();
  FillOutputList();

  // The default button colour is kept so the state buttons can return to it when switched off.
  m_buttonFace = palette().color(QPalette::Button);
  m_controls.m_startButton->setFont(m_app.m_painter.Palette().LargeFont());
  m_controls.m_startButton->SetFace(kStartIdleFace);
  m_controls.m_calibButton->SetFace(m_buttonFace);
  m_controls.m_smoothButton->SetFace(m_buttonFace);

  InitDisplayRange();
  m_controls.m_meter->SetupLevelMeter();

  RefreshHasData();
  m_controls.m_smoothButton->SetState(false, m_buttonFace, m_controls.m_smoothButton->Caption());
  m_app.m_state.m_view.m_showSmoothed = false;
  RepaintNow();

  m_controls.m_meter->RequestLayout();
  // The timers start last, once every control and list they touch has been set up.
  m_settingsTimer = startTimer(kSettingsTimerMs, Qt::PreciseTimer);
  m_meterTimer = startTimer(kMeterTimerMs, Qt::PreciseTimer);
  m_repaintTimer = startTimer(kRepaintPumpMs, Qt::PreciseTimer);
}

void CPhonometDlg::FillInputList() {
  const CMeasurementSession& audio = m_session;
  QComboBox* list = m_controls.m_inputList;
  list->clear();
  int32_t count = 0;
  m_session.ListInputs(count);
  // ListInputs may report more devices than this; only the first 32 are shown and searched.
  count = std::min(count, kMaxListed);
  for (int32_t i = 0; i < count; ++i)
    list->addItem(QString::fromUtf8(audio.InputNameAt(i)));

  char stored[CUtil::kPathSize];
  m_app.m_prefs.GetString(stored, "AudioInPeripheral", "Microphone");
  int32_t chosen = -1;
  // First an exact case-insensitive name match, then the first name for which FindNoCase finds the
  // stored text; failing both, entry 0 is used.
  for (int32_t i = 0; i < count && chosen < 0; ++i)
    if (CUtil::CompareNoCase(audio.InputNameAt(i), stored) == 0) chosen = i;
  for (int32_t i = 0; i < count && chosen < 0; ++i)
    if (CUtil::FindNoCase(audio.InputNameAt(i), stored) != nullptr) chosen = i;
  if (chosen < 0) chosen = 0;
  // With no devices the stored name is preset instead of a list entry, and the combo box stays
  // empty.
  m_session.PresetInput(chosen, count > 0 ? audio.InputNameAt(chosen) : stored);
  if (count > 0) list->setCurrentIndex(chosen);
}

void CPhonometDlg::InitSliders() {
  const int32_t gain = ReadSliderPreference("AudioInGain", kSliderUnity);
  // The slider holds the position within its range; the gain follows the stored
  // value until the first timer tick applies the slider's position.
  m_controls.m_gainSlider->setValue(gain);
  // Recording the position keeps the first ApplyGain tick from storing the same value again.
  m_lastGainPos = gain;
  m_session.SetInputGain(CMeasurementSession::GainOfDb(gain - kSliderUnity));
}

// A slider's stored position: 0 without preferences, the default (stored) when missing.
int32_t CPhonometDlg::ReadSliderPreference(const char* name, int32_t fallback) {
  CPreferences& prefs = m_app.m_prefs;
  // Nothing is read or written when the preferences are closed.
  if (!prefs.IsOpen()) return 0;
  int32_t position = fallback;
  if (!prefs.GetInt32(name, position)) {
    // Set again so a failed read cannot leave another value in position; the fallback is then
    // written so the next start finds the key.
    position = fallback;
    prefs.SetInt32(position, name);
  }
  return position;
}

void CPhonometDlg::FillOutputList() {
  const CMeasurementSession& audio = m_session;
  CPreferences& prefs = m_app.m_prefs;
  char stored[CUtil::kPathSize];
  prefs.GetString(stored, "AudioOutPeripheral", DeviceCatalogue::kDefaultOutputName);
  m_session.PresetOutput(stored);
  QComboBox* list = m_controls.m_outputList;
  list->clear();
  const int32_t outputs = m_session.ListOutputs(kMaxListed);
  int32_t chosen = 0;
  for (int32_t i = 0; i < outputs; ++i) {
    list->addItem(QString::fromUtf8(audio.OutputNameAt(i)));
    // Each entry is compared with the stored name's alias; the last matching entry wins, and with
    // no match the first entry is selected.
    if (CUtil::CompareNoCase(audio.OutputNameAt(i), DeviceCatalogue::OutputNameAlias(stored)) == 0) chosen = i;
  }
  if (outputs > 0) list->setCurrentIndex(chosen);

  // A larger stored position is clamped to 24; the stored value itself is not changed.
  const int32_t volume = std::min(ReadSliderPreference("Volume", kDefaultVolume), kSliderMax);
  m_controls.m_volumeSlider->setValue(volume);
  m_lastVolumePos = volume;
}

void CPhonometDlg::ApplyGain() {
  const int32_t p = m_controls.m_gainSlider->value();
  if (p == m_lastGainPos) return;
  m_lastGainPos = p;
  if (m_app.m_prefs.IsOpen()) m_app.m_prefs.SetInt32(p, "AudioInGain");
  m_session.SetInputGain(CMeasurementSession::GainOfDb(p - kSliderUnity));
}

void CPhonometDlg::FollowVolume() {
  float level = 0.0f;
  if (!m_session.GetOutputVolume(level) || level < 0.0f) return;
  // System level 0..1 maps to slider positions 0..24 rounded to nearest; for example, a level of
  // 0.6 gives 14.4 + 0.5, which truncates to 14.
  const auto q = static_cast<int32_t>(24.0 * level + 0.5);
  if (q == m_lastVolumePos) return;
  // Signals are blocked while the slider follows the system, and the remembered position is
  // updated so ApplyVolume does not write the value back.
  QSignalBlocker quiet(m_controls.m_volumeSlider);
  m_controls.m_volumeSlider->setValue(q);
  m_lastVolumePos = q;
}

void CPhonometDlg::ApplyVolume() {
  CMeasurementSession& audio = m_session;
  if (!audio.OutputOpen()) return;
  const int32_t q = m_controls.m_volumeSlider->value();
  if (q == m_lastVolumePos) return;
  m_lastVolumePos = q;
  m_app.m_prefs.SetInt32(q, "Volume");
  // When the system volume cannot be set, our stream already plays at full
  // level: the slider then simply has no effect.
  audio.SetOutputVolume(static_cast<float>(q) / 24.0f);
}

void CPhonometDlg::timerEvent(QTimerEvent* event) {
  // FollowVolume runs before ApplyVolume, so a volume change made outside the program updates the
  // slider before the slider's own position is compared.
  if (event->timerId() == m_settingsTimer) {
    ApplyGain();
    FollowVolume();
    ApplyVolume();
  } else if (event->timerId() == m_meterTimer) {
    // The meter is frozen while a replay plays.
    if (!m_session.Replaying()) MeterTick();
  } else if (event->timerId() == m_repaintTimer) {
    // exchange reads and clears the flag in one step, so a point flagged after the read is kept
    // for the next tick, and many points cost a single update.
    if (m_repaintPending.exchange(false)) m_graphWindow->update();
  }
}

void CPhonometDlg::MeterTick() {
  CMeasurementSession& audio = m_session;
  CLevelMeter* meter = m_controls.m_meter;
  meter->SetInputState(m_app.m_state.m_inputOpen != 0, audio.Measuring());
  // The clip mark is only ever set here, latching once any clipped sample shows during a
  // measurement.
  if (audio.Measuring() && audio.Health().ClippedSamples() > 0) meter->SetClipLatched(true);
  int32_t left = 0;
  int32_t right = 0;
  audio.TakePeaks(left, right);
  meter->LevelMeterTick(left, right);
}

void CPhonometDlg::paintEvent(QPaintEvent* event) {
  // The graph and the level meter paint themselves from their off-screen images.
  QDialog::paintEvent(event);
  m_controls.m_meter->SetInputState(m_app.m_state.m_inputOpen != 0, m_session.Measuring());
}

void CPhonometDlg::RefreshHasData() { m_app.m_graph.HasData(); }

void CPhonometDlg::ResetCursor() { m_app.m_painter.Plot().m_cursorColumn = 0; }

void CPhonometDlg::RepaintNow() {
  // The range is copied into the view before the synchronous repaint so the graph draws with the
  // current limits.
  m_app.m_state.m_view.m_fMin = m_range.m_fMin;
  m_app.m_state.m_view.m_fMax = m_range.m_fMax;
  m_graphWindow->repaint();
}

// ---- graph cursor -----------------------------------------------------------

bool CPhonometDlg::CursorInPlot(const QPoint& pos, int& x, int& y) const {
  const QRect r = m_graphWindow->geometry();
  x = pos.x() - r.left() - kPlotLeft;
  y = r.top() - pos.y() + kPlotTopFromTop;
  // x runs 0..kPlotColumns and y 1..kPlotRows; for example, a point kPlotLeft + 10 pixels right of
  // the graph window's left edge gives x = 10.
  return x >= 0 && x <= kPlotColumns && y >= 1 && y <= kPlotRows;
}

void CPhonometDlg::SetGraphCursor(const QCursor& cursor) {
  // Comparing shapes avoids calling setCursor on every mouse move.
  if (cursor.shape() == m_currentCursor.shape()) return;
  m_currentCursor = cursor;
  setCursor(cursor);
}

void CPhonometDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QDialog::mousePressEvent(event);
  const QPoint pos = event->position().toPoint();
  CGraphPlot& plot = m_app.m_painter.Plot();
  int x = 0, y = 0;
  const bool inPlot = CursorInPlot(pos, x, y);
  // Outside the graph window a drag ends; inside it but off the plot, the cursor column is hidden
  // with -1 and the drag flag is left as it was.
  if (!m_graphWindow->geometry().contains(pos)) {
    m_dragging = false;
    plot.m_cursorColumn = -1;
    SetGraphCursor(m_arrowCursor);
  } else if (!inPlot) {
    plot.m_cursorColumn = -1;
    SetGraphCursor(m_arrowCursor);
  } else {
    // A press inside the plot starts a drag and places the cursor at once.
    m_dragging = true;
    plot.m_cursorColumn = x;
    plot.m_cursorY = y;
    m_graphWindow->update();
    SetGraphCursor(m_dragCursor);
  }
}

void CPhonometDlg::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  int x = 0, y = 0;
  const bool inPlot = CursorInPlot(pos, x, y);
  if (m_graphWindow->geometry().contains(pos) && m_dragging && inPlot) {
    CGraphPlot& plot = m_app.m_painter.Plot();
    // Only a change of column moves the cursor and repaints; moves within the same column keep the
    // earlier y.
    if (x != plot.m_cursorColumn) {
      plot.m_cursorColumn = x;
      plot.m_cursorY = y;
      m_graphWindow->update();
    }
    SetGraphCursor(m_dragCursor);
  } else {
    SetGraphCursor(m_arrowCursor);
  }
}

void CPhonometDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QDialog::mouseReleaseEvent(event);
  SetGraphCursor(m_arrowCursor);
  m_dragging = false;
  m_graphWindow->update();
}

// ---- keyboard, closing, About -----------------------------------------------

void CPhonometDlg::keyPressEvent(QKeyEvent* event) {
  // No dialog keys: Enter and Esc do nothing here.
  event->ignore();
}

// Returning false keeps Tab from moving focus between the controls.
bool CPhonometDlg::focusNextPrevChild(bool) { return false; }

void CPhonometDlg::closeEvent(QCloseEvent* event) {
  // The close request is refused here and left to Quit, which ends the dialog only when nothing
  // running stops it.
  event->ignore();
  Quit();
}

void CPhonometDlg::contextMenuEvent(QContextMenuEvent* event) {
  // The window manager's menu cannot be extended; the About item lives here.
  QMenu menu(this);
  QAction* about = menu.addAction(QStringLiteral("&About Phonometrica..."));
  about->setData(kAboutCommand);
  QAction* analysis = menu.addAction(QStringLiteral("A&nalysis..."));  // the Analysis window
  QAction* chosen = menu.exec(event->globalPos());
  if (chosen == about) ShowAbout();
  if (chosen == analysis) OpenAnalysis();
}

void CPhonometDlg::ShowAbout() {
  CAboutBox box(this);
  box.exec();
}

// ---- notifications from the engine's threads ---------------------------------

void CPhonometDlg::OnPointAdded() {
  // Only a flag: the window's 20 ms pump repaints; the producer never waits.
  m_repaintPending.store(true);
}

void CPhonometDlg::OnMeasurementComplete() {
  // Queued so MeasurementComplete runs on the window's thread; invoking it by name needs it to be
  // a slot or invokable.
  QMetaObject::invokeMethod(this, "MeasurementComplete", Qt::QueuedConnection);
}

void CPhonometDlg::OnReplayEnded() {
  // The session has freed the samples; the start button is the interface
  // thread's: its change is queued, never waited for.
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_controls.m_startButton->setEnabled(true);
        // The button returns to idle only if no capture has started in the meantime.
        if (m_app.m_state.m_capturing == 0) SetStartIdle();
      },
      Qt::QueuedConnection);
}

void CPhonometDlg::OnDeviceLost(const CDeviceResult& result) {
  // Only the result code crosses threads, as an int.
  QMetaObject::invokeMethod(this, "InputLost", Qt::QueuedConnection, Q_ARG(int, result.Code()));
}
