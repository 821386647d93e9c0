/*
 * Builds and runs the main measurement window. It constructs the controls and the graph, wires
 * buttons and keyboard shortcuts to shared QAction commands, and restores devices, gain, volume
 * and range from the preferences. Three precise timers then drive it: one applies the gain and
 * volume sliders, one feeds the level meter, and one repaints the graph after the engine has
 * flagged a new point. The engine's threads report through the listener callbacks, which only set
 * an atomic flag or queue work onto the window's thread. Closing the window always goes through
 * Quit.
 */
#include "app/MainWindow.h"

#include "app/AboutDialog.h"
#include "app/Captions.h"
#include "app/FitToScreen.h"
#include "app/GraphWidget.h"
#include "app/IndicatorButton.h"
#include "app/LevelMeter.h"
#include "app/PhonometricaApp.h"
#include "app/ResourceImages.h"
#include "app/StepArrows.h"
#include "app/WidgetMap.h"
#include "audio/DeviceCatalogue.h"
#include "common/CPreferences.h"
#include "common/CUtil.h"
#include "graph/CGraphPainter.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>

// The icon lives in the widgets library; static libraries register it by hand.
static void InitResources() { Q_INIT_RESOURCE(phonometrica); }

namespace {
// Slider positions are decibels offset by this value: position 0 is -12 dB, 12 is 0 dB and 24 is
// +12 dB.
constexpr int32_t kSliderUnity = 12;  // gain slider position of 0 dB
constexpr int32_t kSliderMax = 24;
// Volume position used when none is stored; 16 of 24 gives a level of 16 / 24, about 0.67.
constexpr int32_t kDefaultVolume = 16;
// At most this many device names are put in each list, whatever the session reports.
constexpr int32_t kMaxListed = 32;
// The plot area inside the graph's base image, as the graph draws it.
constexpr int kPlotLeft = CGraphPainter::kPlotLeft;
// Image row from which CursorInPlot counts plot rows upward.
constexpr int kPlotTopFromTop = CGraphPainter::kWindowHeight - CGraphPainter::kAxisV;
constexpr int kPlotColumns = CGraphPainter::kPlotColumns;
constexpr int kPlotRows = CGraphPainter::kPlotRows;
// Face of the start button while nothing runs.
const QColor kStartIdleFace(180, 255, 180);
}  // namespace

MainWindow::MainWindow(PhonometricaApp& app, const DialogServices& dialogs, QWidget* parent)
    : QWidget(parent),
      m_app(app),
      m_session(*app.m_engine, app.m_graph, static_cast<IMeasurementListener*>(this)),
      m_dialogs(dialogs),
      m_prompt(dialogs.m_prompt),
      m_files(dialogs.m_files) {
  // The resources are registered before anything loads the window icon from them.
  InitResources();
  ResourceImages::PrimeStyleFrames(*style());
  setWindowTitle(QStringLiteral("Phonometrica"));
  setWindowFlags(Qt::Window);
  // The graph widget must exist before Build, which places it inside the graph group.
  m_graph = new GraphWidget(app.m_painter, app.m_state.m_view, this);
  m_controls.Build(this, m_graph, app.m_painter.Palette());
  setMouseTracking(true);
  // MakeActions runs before ConnectControls because several buttons are connected to the actions'
  // trigger slots.
  MakeActions();
  ConnectControls();
  InitMainWindow();
  WidgetMap::WatchIfAsked();
}

void MainWindow::MakeActions() {
  // Each command becomes a QAction owned by and added to the window, so its shortcut works whether
  // or not a menu currently shows it; an empty key sequence leaves the action without a shortcut.
  auto make = [this](const char* text, QKeySequence keys, auto slot) {
    auto* action = new QAction(QString::fromUtf8(text), this);
    if (!keys.isEmpty()) action->setShortcut(keys);
    // The shortcuts work wherever the focus is in this window.
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, slot);
    addAction(action);
    return action;
  };
  m_commands.m_load = make("&Load recording...", QKeySequence::Open, [this] { LoadRecording(); });
  m_commands.m_save = make("&Save recording...", QKeySequence::Save, [this] { SaveRecording(); });
  m_commands.m_print = make("&Print...", QKeySequence::Print, [this] { PrintCurve(); });
  m_commands.m_help = make("&Help", QKeySequence::HelpContents, [this] { ShowHelp(); });
  m_commands.m_quit = make("&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { Quit(); });
  m_commands.m_analysis = make("A&nalysis...", QKeySequence(), [this] { OpenAnalysis(); });
  m_commands.m_about = make("&About Phonometrica...", QKeySequence(), [this] { ShowAbout(); });
}

void MainWindow::PlaceOnScreen() {
  const QSize size = FittedSize(*this);
  resize(size);
  const QRect free = FreeScreenArea(*this);
  // With no usable free area, the window keeps its fitted size at the place the window system
  // chooses.
  if (!free.isValid()) return;
  // The suite's programs open at different places: this one a little right of centre.
  QRect placed(QPoint(0, 0), size);
  // The centre moves right by a sixteenth of the free width, for example 120 pixels on a
  // 1920-pixel-wide area.
  placed.moveCenter(free.center() + QPoint(free.width() / 16, 0));
  // std::max keeps the clamp's upper bound at or above its lower bound, so a window wider or
  // taller than the free area is pinned to the area's left or top edge.
  placed.moveLeft(std::clamp(placed.left(), free.left(), std::max(free.left(), free.right() - size.width())));
  placed.moveTop(std::clamp(placed.top(), free.top(), std::max(free.top(), free.bottom() - size.height())));
  move(placed.topLeft());
}

void MainWindow::showEvent(QShowEvent* event) {
  // Placement happens only on the first show, once the layout can report its size; later shows
  // keep the window where the user moved it.
  if (!m_fitted) {
    m_fitted = true;
    PlaceOnScreen();
    m_controls.m_startButton->setFocus(Qt::OtherFocusReason);
  }
  QWidget::showEvent(event);
}

// The indicator callback set in InitMainWindow captures this, so it is cleared before the window
// is destroyed.
MainWindow::~MainWindow() {
  // The session unhooks the engine's notifications as it goes.
  m_app.m_micro.SetIndicator(nullptr);
}

void MainWindow::ConnectControls() {
  MainWindowControls& c = m_controls;
  connect(c.m_inputButton, &QPushButton::clicked, this, [this] { ToggleInput(); });
  connect(c.m_startButton, &QPushButton::clicked, this, [this] { StartStop(); });
  connect(c.m_calibButton, &QPushButton::clicked, this, [this] { CalibrationButton(); });
  // Only a mouse release emits sliderReleased; keyboard moves of a slider are picked up by the
  // settings timer instead.
  connect(c.m_gainSlider, &QSlider::sliderReleased, this, [this] { ApplyGain(); });
  connect(c.m_volumeSlider, &QSlider::sliderReleased, this, [this] {
    if (m_session.OutputOpen()) ApplyVolume();
  });
  connect(c.m_fMinStepper, &StepArrows::PositionChange, this, [this](int d) { StepFMin(d); });
  connect(c.m_fMaxStepper, &StepArrows::PositionChange, this, [this](int d) { StepFMax(d); });
  connect(c.m_loadButton, &QPushButton::clicked, m_commands.m_load, &QAction::trigger);
  connect(c.m_saveButton, &QPushButton::clicked, m_commands.m_save, &QAction::trigger);
  connect(c.m_curveButton, &QPushButton::clicked, this, [this] { SaveCurvePicture(); });
  connect(c.m_printButton, &QPushButton::clicked, m_commands.m_print, &QAction::trigger);
  connect(c.m_smoothButton, &QPushButton::clicked, this, [this] { ToggleSmoothing(); });
  connect(c.m_helpButton, &QPushButton::clicked, m_commands.m_help, &QAction::trigger);
  connect(c.m_quitButton, &QPushButton::clicked, m_commands.m_quit, &QAction::trigger);
}

void MainWindow::InitMainWindow() {
  // The callback ignores its argument; ShowCalibrationState reads the calibration state again
  // itself.
  m_app.m_micro.SetIndicator([this](bool) { ShowCalibrationState(); });
  setWindowIcon(QIcon(ResourceImages::Png(QStringLiteral(":/phonometrica/icon.png"))));
  m_dragging = false;
  m_currentCursor = m_arrowCursor;

  FillInputList();
  InitSliders();
  InitRepeat();
  FillOutputList();

  // The style's normal button colour is kept so the toggle buttons can return to it.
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
  // The timer ids are kept so timerEvent can tell the three timers apart.
  m_settingsTimer = startTimer(kSettingsTimerMs, Qt::PreciseTimer);
  m_meterTimer = startTimer(kMeterTimerMs, Qt::PreciseTimer);
  m_repaintTimer = startTimer(kRepaintPumpMs, Qt::PreciseTimer);
}

void MainWindow::FillInputList() {
  const CMeasurementSession& audio = m_session;
  QComboBox* list = m_controls.m_inputList;
  list->clear();
  int32_t count = 0;
  m_session.ListInputs(count);
  // The session may report more inputs than the list shows; only the first 32 are listed and
  // matched.
  count = std::min(count, kMaxListed);
  for (int32_t i = 0; i < count; ++i)
    list->addItem(QString::fromUtf8(audio.InputNameAt(i)));

  char stored[CUtil::kPathSize];
  m_app.m_prefs.GetString(stored, "AudioInPeripheral", "Microphone");
  int32_t chosen = -1;
  // Two passes are made: a case-insensitive exact match first, then the first name containing the
  // stored one. For example, a stored "usb" with inputs "Built-in" and "USB Audio" selects index 1
  // on the second pass; with no match at all the first input is chosen.
  for (int32_t i = 0; i < count && chosen < 0; ++i)
    if (CUtil::CompareNoCase(audio.InputNameAt(i), stored) == 0) chosen = i;
  for (int32_t i = 0; i < count && chosen < 0; ++i)
    if (CUtil::FindNoCase(audio.InputNameAt(i), stored) != nullptr) chosen = i;
  if (chosen < 0) chosen = 0;
  // With no input listed, the session receives index 0 together with the stored name.
  m_session.PresetInput(chosen, count > 0 ? audio.InputNameAt(chosen) : stored);
  if (count > 0) list->setCurrentIndex(chosen);
}

void MainWindow::InitSliders() {
  const int32_t gain = ReadSliderPreference("AudioInGain", kSliderUnity);
  // The slider holds the position within its range; the gain follows the stored
  // value until the first timer tick applies the slider's position.
  m_controls.m_gainSlider->setValue(gain);
  m_lastGainPos = gain;
  // At the default position of 12 this passes 0 dB.
  m_session.SetInputGain(CMeasurementSession::GainOfDb(gain - kSliderUnity));
}

// A slider's stored position: 0 without preferences, the default (stored) when missing.
int32_t MainWindow::ReadSliderPreference(const char* name, int32_t fallback) {
  CPreferences& prefs = m_app.m_prefs;
  // Without an open preference store every slider starts at position 0, so the gain starts at -12
  // dB.
  if (!prefs.IsOpen()) return 0;
  int32_t position = fallback;
  // A missing entry is written with the fallback, so later reads find it stored.
  if (!prefs.GetInt32(name, position)) {
    position = fallback;
    prefs.SetInt32(position, name);
  }
  return position;
}

void MainWindow::FillOutputList() {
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
    // The stored name is compared through its alias, and the loop does not stop at a match, so the
    // last matching output wins; with no match the first output stays selected.
    if (CUtil::CompareNoCase(audio.OutputNameAt(i), DeviceCatalogue::OutputNameAlias(stored)) == 0) chosen = i;
  }
  if (outputs > 0) list->setCurrentIndex(chosen);

  // A stored volume above 24 is clamped to the slider's end.
  const int32_t volume = std::min(ReadSliderPreference("Volume", kDefaultVolume), kSliderMax);
  m_controls.m_volumeSlider->setValue(volume);
  m_lastVolumePos = volume;
}

void MainWindow::ApplyGain() {
  const int32_t p = m_controls.m_gainSlider->value();
  // An unchanged position returns early, so the 27 ms timer does not rewrite the preference on
  // every tick. For example, position 18 stores 18 and sets +6 dB.
  if (p == m_lastGainPos) return;
  m_lastGainPos = p;
  if (m_app.m_prefs.IsOpen()) m_app.m_prefs.SetInt32(p, "AudioInGain");
  m_session.SetInputGain(CMeasurementSession::GainOfDb(p - kSliderUnity));
}

void MainWindow::FollowVolume() {
  float level = 0.0f;
  // With no reading, or a negative one, the slider is left where it is.
  if (!m_session.GetOutputVolume(level) || level < 0.0f) return;
  // The level in 0..1 is rounded to one of the 25 positions: 0.5 gives 12.5 + 0.5 = 13.0, which
  // truncates to 13.
  const auto q = static_cast<int32_t>(24.0 * level + 0.5);
  if (q == m_lastVolumePos) return;
  // The blocker keeps this programmatic move from emitting the slider's signals.
  QSignalBlocker quiet(m_controls.m_volumeSlider);
  m_controls.m_volumeSlider->setValue(q);
  // Recording the followed position means the ApplyVolume call in the same tick sees no change and
  // writes nothing back.
  m_lastVolumePos = q;
}

void MainWindow::ApplyVolume() {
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

void MainWindow::timerEvent(QTimerEvent* event) {
  // FollowVolume runs before ApplyVolume, so a volume changed outside the program moves the slider
  // instead of being overwritten with the slider's old position.
  if (event->timerId() == m_settingsTimer) {
    ApplyGain();
    FollowVolume();
    ApplyVolume();
  } else if (event->timerId() == m_meterTimer) {
    // The meter is not fed while a recording is replayed.
    if (!m_session.Replaying()) MeterTick();
  } else if (event->timerId() == m_repaintTimer) {
    // exchange reads and clears the flag in one step, so a point flagged in between is not lost,
    // and many points within 20 ms cause a single update.
    if (m_repaintPending.exchange(false)) m_graph->update();
  }
}

void MainWindow::MeterTick() {
  CMeasurementSession& audio = m_session;
  LevelMeter* meter = m_controls.m_meter;
  meter->SetInputState(m_app.m_state.m_activity.InputOpen(), audio.Measuring());
  // The clip indicator is only latched on here; ShowHealth(false) clears it.
  if (audio.Measuring() && audio.Health().ClippedSamples() > 0) meter->SetClipLatched(true);
  int32_t left = 0;
  int32_t right = 0;
  audio.TakePeaks(left, right);
  meter->LevelMeterTick(left, right);
}

void MainWindow::paintEvent(QPaintEvent* event) {
  // The graph and the level meter paint themselves from their off-screen images.
  QWidget::paintEvent(event);
  // Each repaint of the window also refreshes the meter's input state.
  m_controls.m_meter->SetInputState(m_app.m_state.m_activity.InputOpen(), m_session.Measuring());
}

void MainWindow::RefreshHasData() { m_app.m_graph.HasData(); }

void MainWindow::ResetCursor() { m_app.m_painter.Plot().m_cursorColumn = 0; }

void MainWindow::RepaintNow() {
  // The range is copied into the view before the immediate repaint so the graph draws with the
  // current range.
  m_app.m_state.m_view.m_fMin = m_range.m_fMin;
  m_app.m_state.m_view.m_fMax = m_range.m_fMax;
  m_graph->repaint();
}

// ---- graph cursor -----------------------------------------------------------

bool MainWindow::CursorInPlot(const QPoint& pos, int& x, int& y) const {
  // The window point is mapped into the graph widget, then into image coordinates. x counts
  // columns right of the plot's left edge and y counts rows upward from kPlotTopFromTop. For
  // example, image point (kPlotLeft + 10, kPlotTopFromTop - 5) gives x = 10 and y = 5.
  const QPoint image = m_graph->ToImage(m_graph->mapFrom(this, pos));
  x = image.x() - kPlotLeft;
  y = kPlotTopFromTop - image.y();
  return x >= 0 && x <= kPlotColumns && y >= 1 && y <= kPlotRows;
}

bool MainWindow::InGraph(const QPoint& pos) const { return m_graph->ImageRect().contains(m_graph->mapFrom(this, pos)); }

void MainWindow::SetGraphCursor(const QCursor& cursor) {
  // An unchanged shape skips setCursor, which matters because mouse tracking calls this on every
  // move.
  if (cursor.shape() == m_currentCursor.shape()) return;
  m_currentCursor = cursor;
  setCursor(cursor);
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
  // Only the left button acts on the graph; other buttons go to the base class.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QPoint pos = event->position().toPoint();
  CGraphPlot& plot = m_app.m_painter.Plot();
  int x = 0, y = 0;
  const bool inPlot = CursorInPlot(pos, x, y);
  // A press outside the graph ends any drag and hides the cursor column (-1). A press inside the
  // graph but outside the plot hides the column without touching m_dragging. A press inside the
  // plot starts a drag at the clicked column and row.
  if (!InGraph(pos)) {
    m_dragging = false;
    plot.m_cursorColumn = -1;
    SetGraphCursor(m_arrowCursor);
  } else if (!inPlot) {
    plot.m_cursorColumn = -1;
    SetGraphCursor(m_arrowCursor);
  } else {
    m_dragging = true;
    plot.m_cursorColumn = x;
    plot.m_cursorY = y;
    m_graph->update();
    SetGraphCursor(m_dragCursor);
  }
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  int x = 0, y = 0;
  const bool inPlot = CursorInPlot(pos, x, y);
  // The cursor follows only while dragging inside the plot. The graph is updated only when the
  // column changes, so a purely vertical motion neither repaints nor updates m_cursorY.
  if (InGraph(pos) && m_dragging && inPlot) {
    CGraphPlot& plot = m_app.m_painter.Plot();
    if (x != plot.m_cursorColumn) {
      plot.m_cursorColumn = x;
      plot.m_cursorY = y;
      m_graph->update();
    }
    SetGraphCursor(m_dragCursor);
  } else {
    SetGraphCursor(m_arrowCursor);
  }
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // Releasing the button ends the drag but keeps the cursor column, so its read-out stays visible.
  SetGraphCursor(m_arrowCursor);
  m_dragging = false;
  m_graph->update();
}

// ---- keyboard, closing, About -----------------------------------------------

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Keys no control took: Enter and Space start or stop; Esc never closes
  // the main window.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // Keypad Enter arrives with KeypadModifier, so it is accepted on its own; with any other
      // modifier the key goes to the base class.
      if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        StartStop();
        return;
      }
      break;
    case Qt::Key_Escape:
      // Escape is swallowed, so the base class never sees it.
      return;
    case Qt::Key_Menu:
      ShowContextMenu(FocusPoint());
      return;
    case Qt::Key_F10:
      if (event->modifiers() == Qt::ShiftModifier) {
        ShowContextMenu(FocusPoint());
        return;
      }
      break;
    default:
      break;
  }
  QWidget::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The close proceeds only once m_closing is set; otherwise the event is ignored and Quit
  // decides.
  if (m_closing) return QWidget::closeEvent(event);
  event->ignore();
  Quit();
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
  // Shift+F10 and the Menu key open it under the focused control.
  ShowContextMenu(event->reason() == QContextMenuEvent::Keyboard ? FocusPoint() : event->globalPos());
}

QPoint MainWindow::FocusPoint() const {
  // With nothing focused, the window's own centre is used.
  const QWidget* focus = focusWidget() != nullptr ? focusWidget() : this;
  return focus->mapToGlobal(focus->rect().center());
}

void MainWindow::ShowContextMenu(const QPoint& globalPos) {
  // The window manager's menu cannot be extended; the window's commands live here.
  QMenu menu(this);
  // The menu reuses the window's QActions, so its entries show the same shortcuts and trigger the
  // same slots as the buttons.
  menu.addAction(m_commands.m_analysis);
  menu.addSeparator();
  for (QAction* action : {m_commands.m_load, m_commands.m_save, m_commands.m_print})
    menu.addAction(action);
  menu.addSeparator();
  for (QAction* action : {m_commands.m_help, m_commands.m_about, m_commands.m_quit})
    menu.addAction(action);
  // exec blocks until the menu closes; the menu lives on the stack only for that call.
  menu.exec(globalPos);
}

void MainWindow::ShowAbout() {
  // The dialog is modal and destroyed when this returns.
  AboutDialog box(this);
  box.exec();
}

// ---- notifications from the engine's threads ---------------------------------

void MainWindow::OnPointAdded() {
  // Only a flag: the window's 20 ms pump repaints; the producer never waits.
  m_repaintPending.store(true);
}

void MainWindow::OnMeasurementComplete() {
  // Invoking by name needs MeasurementComplete to be Q_INVOKABLE; the queued call runs it on the
  // window's thread instead of the engine's.
  QMetaObject::invokeMethod(this, "MeasurementComplete", Qt::QueuedConnection);
}

void MainWindow::OnReplayEnded() {
  // The session has freed the samples; the start button is the interface
  // thread's: its change is queued, never waited for.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // This lambda runs later on the window's thread. The start button's idle face is restored
        // only when no measurement is running.
        m_controls.m_startButton->setEnabled(true);
        if (!m_app.m_state.m_activity.Measuring()) SetStartIdle();
        if (m_replayCurve) ShowReplayCaption(false);
      },
      Qt::QueuedConnection);
}

void MainWindow::OnDeviceLost(const CDeviceResult& result) {
  // Only the integer code crosses threads, copied through Q_ARG, so the result object need not
  // outlive this call.
  QMetaObject::invokeMethod(this, "InputLost", Qt::QueuedConnection, Q_ARG(int, result.Code()));
}
