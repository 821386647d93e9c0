#include "tracer/ui/TracerWindow.h"
#include "common/CalibrationText.h"

#include "tracer/chart/CTraceChart.h"
#include "tracer/chart/CTraceChartStyle.h"
#include "tracer/ui/AboutBox.h"
#include "tracer/ui/AnyChartWindow.h"
#include "tracer/ui/ChartOverlay.h"
#include "tracer/ui/ChartView.h"
#include "tracer/ui/DialogUnits.h"
#include "tracer/ui/PictureClipboard.h"
#include "tracer/ui/PopupMenu.h"
#include "tracer/ui/TracerMessages.h"
#include "tracer/ui/TracerPaths.h"
#include "tracer/ui/TracerState.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The main window's two buttons, placed in dialog units.
constexpr int kButtonY = 208;
constexpr int kButtonW = 88;
constexpr int kButtonH = 16;
constexpr int kButtonGap = 20;
// The frame the window manager adds is unknown before the first show.
constexpr int kFrameSide = 8;
constexpr int kFrameTitle = 32;

constexpr const char* kMenuHint = "Click right to access the pop-up menu";
}  // namespace

const char* const TracerWindow::kNotAChart = TracerMessages::kNotAChart;

std::string TracerWindow::NotAChartText(const std::string& path) {
  const std::string why = CalibrationFileProblem(path.c_str());
  return why.empty() ? std::string(kNotAChart) : std::string(kNotAChart) + "\n" + why;
}
const char* const TracerWindow::kNotSupported = "Not a supported format";

TracerWindow::TracerWindow(TracerState& state, const TracerServices& services, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_state(state),
      m_services(services) {
  setObjectName("tracerWindow");
  setWindowTitle("Microphone Calibration");
  setWindowIcon(DialogUnits::ProgramIcon());
  resize(DialogUnits::Size(730, 227));
  MakeActions();
  BuildLayout();
  // A window of its own, not a child: disabling the main window while the
  // overlay runs must leave the overlay enabled.
  m_overlay = new ChartOverlay(m_state, m_services, nullptr);
  connect(m_overlay, &QDialog::finished, this, &TracerWindow::OverlayEnded);

  m_state.m_mainWindow = this;
  m_state.m_ready = true;
  SetCurvePresent(false);
  setAcceptDrops(true);
  m_chartName.clear();
  m_plotRect = QRect();
}

TracerWindow::~TracerWindow() {
  delete m_overlay;
  m_state.m_ready = false;
  m_state.m_mainWindow = nullptr;
}

void TracerWindow::MakeActions() {
  struct Item {
    Command command;
    const char* text;
    const char* name;
    void (TracerWindow::*run)();
  };
  const Item items[] = {
      {Command::Paste, "&Paste from Clipboard", "paste", &TracerWindow::Paste},
      {Command::Copy, "&Copy to Clipboard", "copy", &TracerWindow::CopyChart},
      {Command::LoadPicture, "&Load a Graphic...", "loadPicture", &TracerWindow::LoadGraphic},
      {Command::SavePicture, "Save the &Graphic...", "savePicture", &TracerWindow::SaveGraphic},
      {Command::LoadCalibration, "Load a Calibration &File...", "loadCalibration", &TracerWindow::LoadCalibration},
      {Command::SaveCalibration, "&Save the Calibration File...", "saveCalibration", &TracerWindow::SaveCalibration},
      {Command::About, "&About Curvitrace...", "about", &TracerWindow::ShowAbout},
      {Command::CloseMenu, "Close &Menu", "closeMenu", &TracerWindow::Repaint},
      {Command::Help, "&Help", "help", &TracerWindow::Help},
      {Command::Quit, "&Quit", "quit", &TracerWindow::Quit},
  };
  for (const Item& item : items)
    m_actions[static_cast<int>(item.command)] = PopupMenu::NewAction(this, item.text, item.name, item.run);
  // The usual keys, alive whether the menu shows or not.
  const std::pair<Command, QKeySequence> keys[] = {{Command::LoadPicture, QKeySequence::Open},
                                                   {Command::SaveCalibration, QKeySequence::Save},
                                                   {Command::Help, QKeySequence::HelpContents},
                                                   {Command::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)}};
  for (const auto& [command, sequence] : keys) {
    Action(command)->setShortcut(sequence);
    addAction(Action(command));
  }
  // Shift+F10 opens the menu as the Menu key does.
  auto* menuKey = PopupMenu::NewAction(this, "Menu", "menuKey", [this] { OpenMenuFromKeyboard(); });
  menuKey->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
  addAction(menuKey);
}

void TracerWindow::OpenMenuFromKeyboard() {
  const QPoint corner = m_chartControl->mapTo(this, QPoint(0, 0));
  QContextMenuEvent event(QContextMenuEvent::Keyboard, corner, mapToGlobal(corner), Qt::NoModifier);
  contextMenuEvent(&event);
}

void TracerWindow::BuildLayout() {
  // The chart keeps its pixel size (the overlay is lined up with its plot and
  // the capture is taken 1:1): on a small screen or at a large scale it
  // scrolls, centred when there is room to spare; the controls stay on screen.
  auto* page = new QWidget(this);
  page->setObjectName("chartPage");
  page->setFixedSize(DialogUnits::Size(730, kButtonY - 3));
  auto* group = new QGroupBox("Microphone Frequency Response", page);
  group->setObjectName("chartGroup");
  group->setGeometry(DialogUnits::Rect(5, 2, 719, 203));

  m_chartControl = new ChartView(m_state, m_services, page);
  m_chartControl->setObjectName("chart");
  m_chartControl->setGeometry(DialogUnits::Rect(9, 12, 710, 188));
  m_chartControl->setFocusPolicy(Qt::StrongFocus);
  m_chartControl->setToolTip(
      "Right-click (or Shift+F10, the Menu key) for the menu: load (Ctrl+O), paste or drop a maker's chart\n"
      "picture to trace it, or load, save (Ctrl+S) and copy calibration files and chart pictures");

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("chartScroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setAlignment(Qt::AlignCenter);
  scroll->setWidget(page);
  scroll->setFocusPolicy(Qt::NoFocus);

  // The mode switch: this window traces microphone charts on its fixed frame;
  // charts of any layout are traced in a window of their own.
  auto* controls = new QWidget(this);
  controls->setFixedHeight(DialogUnits::Y(227) - page->height());
  auto* row = new QHBoxLayout(controls);
  row->setContentsMargins(DialogUnits::X(7), 0, DialogUnits::X(11), 0);
  m_microphoneMode = new QRadioButton("&Microphone chart", controls);
  m_microphoneMode->setObjectName("microphoneMode");
  m_microphoneMode->setChecked(true);
  m_anyChartMode = new QRadioButton("A&ny chart", controls);
  m_anyChartMode->setObjectName("anyChartMode");
  connect(m_anyChartMode, &QRadioButton::toggled, this, [this](bool on) {
    if (on)
      QMetaObject::invokeMethod(
          this, [this] { RunAnyChart(); }, Qt::QueuedConnection);
  });
  m_hint = new QLabel(kMenuHint, controls);
  m_hint->setObjectName("menuHint");
  m_hint->setTextFormat(Qt::PlainText);
  m_hint->setFont(CTraceChartStyle::HintFont());
  // A narrow window cuts the hint, never the buttons; the whole text is its tooltip.
  m_hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(m_microphoneMode);
  row->addWidget(m_anyChartMode);
  row->addSpacing(DialogUnits::X(10));
  row->addWidget(m_hint, 1);

  struct ButtonInfo {
    Command command;
    const char* name;
  };
  for (const ButtonInfo& info : {ButtonInfo{Command::Help, "helpButton"}, ButtonInfo{Command::Quit, "quitButton"}}) {
    auto* button = new QPushButton(Action(info.command)->text(), controls);
    button->setObjectName(info.name);
    button->setFixedSize(DialogUnits::Size(kButtonW, kButtonH));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, Action(info.command), &QAction::trigger);
    if (info.command == Command::Quit) button->setDefault(true);
    row->addSpacing(DialogUnits::X(kButtonGap));
    row->addWidget(button);
    m_buttons.push_back(button);
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(scroll, 1);
  layout->addWidget(controls);

  // Tab goes through the chart (its menu on the Menu key), the mode and the buttons.
  setTabOrder(m_chartControl, m_microphoneMode);
  setTabOrder(m_microphoneMode, m_anyChartMode);
  setTabOrder(m_anyChartMode, m_buttons.front());
  setTabOrder(m_buttons.front(), m_buttons.back());
}

void TracerWindow::PlaceOnScreen() {
  const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect free = screen->availableGeometry().adjusted(kFrameSide, kFrameTitle, -kFrameSide, -kFrameSide);
  const QSize size = QSize(DialogUnits::Size(730, 227)).boundedTo(free.size());
  resize(size);
  // The suite's programs open at different places: this one an eighth of the
  // free area in from its top-left corner, as far as the window still fits.
  const QPoint wanted = free.topLeft() + QPoint(free.width() / 8, free.height() / 8);
  const QPoint last = free.bottomRight() + QPoint(1, 1) - QPoint(size.width(), size.height());
  move(QPoint(std::max(free.left(), std::min(wanted.x(), last.x())),
              std::max(free.top(), std::min(wanted.y(), last.y()))));
}

void TracerWindow::showEvent(QShowEvent* event) {
  if (!m_placed) {
    m_placed = true;
    PlaceOnScreen();
  }
  QDialog::showEvent(event);
}

void TracerWindow::RunAnyChart() {
  AnyChartWindow window(m_services, this);
  m_services.SetDialogOwner(&window);
  window.exec();
  m_services.SetDialogOwner(this);
  m_microphoneMode->setChecked(true);
}

void TracerWindow::UpdatePlotRect() {
  const QPoint topLeft = m_chartControl->mapToGlobal(QPoint(0, 0));
  const int left = topLeft.x();
  const int bottom = topLeft.y() + m_chartControl->height();
  m_plotRect = QRect(QPoint(left + CTraceChart::kPlotLeft, bottom - CTraceChart::kPlotTopFromBottom),
                     QSize(ChartView::kPlotWidth, ChartView::kPlotHeight));
}

bool TracerWindow::CurvePresent() const { return m_chartControl->CurvePresent(); }

// A curve shown anew (loaded, cleared) holds no unsaved extraction.
void TracerWindow::SetCurvePresent(bool present) {
  m_unsavedCurve = false;
  m_hint->setText(kMenuHint);
  m_hint->setToolTip(QString());
  m_chartControl->SetCurvePresent(present);
}

void TracerWindow::SayHint(const QString& text) {
  m_hint->setText(text);
  m_hint->setToolTip(text);
}

void TracerWindow::SetChartName(const std::string& name) {
  m_chartName = name;
  Repaint();
}

void TracerWindow::Repaint() {
  m_chartControl->update();
  update();
}

int TracerWindow::RestoreWindow() {
  if (!m_state.m_ready) return -1;
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  Repaint();
  return 0;
}

void TracerWindow::SetCommandButtonsEnabled(bool enabled) {
  for (QPushButton* button : m_buttons)
    button->setEnabled(enabled);
}

QMenu* TracerWindow::BuildPopupMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName("chartMenu");
  const bool curve = CurvePresent();
  Action(Command::Paste)->setEnabled(PictureClipboard::HasImage());
  for (Command command : {Command::Copy, Command::SavePicture, Command::SaveCalibration})
    Action(command)->setEnabled(curve);
  for (Command command : {Command::Paste, Command::Copy, Command::LoadPicture, Command::SavePicture,
                          Command::LoadCalibration, Command::SaveCalibration})
    menu->addAction(Action(command));
  // The desktop has no system menu to carry the About item; it sits here instead.
  menu->addSeparator();
  menu->addAction(Action(Command::About));
  menu->addAction(Action(Command::CloseMenu));
  return menu;
}

void TracerWindow::contextMenuEvent(QContextMenuEvent* event) {
  // From the keyboard the menu opens over the chart's top-left corner.
  PopupMenu::Run(BuildPopupMenu(), event, this, m_chartControl->mapTo(this, QPoint(0, 0)));
  Repaint();
}

void TracerWindow::Quit() {
  if (ConfirmQuit()) done(QDialog::Rejected);
}

bool TracerWindow::HasUnsavedCurve() const { return m_unsavedCurve && CurvePresent(); }

bool TracerWindow::ConfirmQuit() {
  if (!HasUnsavedCurve()) return true;
  switch (m_services.AskUnsaved(this)) {
    case TracerServices::UnsavedChoice::Save:
      SaveCalibration();
      return !HasUnsavedCurve();  // a cancelled or failed save keeps the window
    case TracerServices::UnsavedChoice::Discard:
      return true;
    case TracerServices::UnsavedChoice::Cancel:
      break;
  }
  return false;
}

void TracerWindow::reject() {}

void TracerWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Closing the window ends the program as accepted; Quit ends it as cancelled.
void TracerWindow::closeEvent(QCloseEvent* event) {
  if (!ConfirmQuit()) {
    event->ignore();
    return;
  }
  accept();
  event->accept();
}

void TracerWindow::RunOverlay() { m_overlay->Open(); }

void TracerWindow::OverlayEnded(int result) {
  if (result != QDialog::Accepted) {
    SetCurvePresent(false);
    m_chartName.clear();
  }
  m_services.SetDialogOwner(this);
  setEnabled(true);
  SetCommandButtonsEnabled(true);
  Repaint();
  raise();
  activateWindow();
  // Back on the chart, the first stop of the tab order (its menu on the Menu key).
  m_chartControl->setFocus();
}

void TracerWindow::ExtractCapture() {
  if (m_state.m_capture.isNull()) return;
  UpdatePlotRect();
  const bool extracted = m_chartControl->ExtractFrom(m_state.m_capture);
  if (!extracted) m_services.SystemMessage(TracerMessages::kNoCurveFound);
  SetCurvePresent(extracted);
  m_unsavedCurve = extracted;
  // Columns filled from their neighbours are said beside the chart, without a
  // box to close: briefly in the line under it, whole in its tooltip.
  const std::string note = extracted ? m_services.m_chart->HiddenColumnsNote() : std::string();
  const QString brief = QString::number(m_services.m_chart->HiddenColumns()) + " hidden columns filled from neighbours";
  m_hint->setText(note.empty() ? QString(kMenuHint) : brief);
  m_hint->setToolTip(QString::fromStdString(note));
  Repaint();
  m_overlay->RaiseOverlay();
}

void TracerWindow::Paste() {
  if (!PictureClipboard::HasImage()) return;
  QImage copy = PictureClipboard::TakeImage();
  UpdatePlotRect();
  m_state.m_pendingImagePath.clear();
  m_state.m_pendingBitmap = QImage();
  if (copy.isNull())
    m_services.Message(TracerMessages::kClipboardUnreadable);
  else
    m_state.m_pendingBitmap = std::move(copy);
  RunOverlay();
}

void TracerWindow::CopyChart() {
  if (!CurvePresent()) {
    m_services.Message(TracerMessages::kNoChartToCopy);
    return;
  }
  const QImage chart = m_chartControl->CopyChartBitmap();
  if (chart.isNull()) {
    m_services.Message(TracerMessages::kChartNotCopied);
    return;
  }
  PictureClipboard::PutImage(chart);
}

void TracerWindow::LoadGraphic() {
  SetCurvePresent(false);
  m_chartName.clear();
  Repaint();
  UpdatePlotRect();
  m_state.m_pendingImagePath.clear();
  RunOverlay();
}

void TracerWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TracerWindow::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    paths << url.toLocalFile();
  event->acceptProposedAction();
  DropFiles(paths);
}

void TracerWindow::DropFiles(const QStringList& paths) {
  if (!paths.isEmpty()) OpenFile(paths.first().toStdString(), false);
}

void TracerWindow::OpenAtStart(const QString& path) { m_startFile = path; }

void TracerWindow::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  if (m_startFile.isEmpty()) return;
  const std::string path = m_startFile.toStdString();
  m_startFile.clear();
  QMetaObject::invokeMethod(
      this, [this, path] { OpenFile(path, true); }, Qt::QueuedConnection);
}

void TracerWindow::OpenFile(std::string path, bool report) {
  if (path.size() > TracerPaths::kDroppedNameMax) path.resize(TracerPaths::kDroppedNameMax);
  const std::string ext = TracerPaths::LowerExtension(path);
  // A named .frd file is a calibration file too; a dropped one is ignored.
  if (ext == "txt" || (report && ext == "frd")) {
    if (m_chartControl->ReadCalibration(path)) {
      m_chartName = TracerPaths::ChartNameOf(path);
      SetCurvePresent(true);
      Repaint();
    } else if (report) {
      m_services.Message(NotAChartText(path).c_str());
    }
  } else if (ext == "bmp" || ext == "jpg" || ext == "png") {
    UpdatePlotRect();
    m_state.m_pendingImagePath = path;
    RunOverlay();
  } else if (report) {
    m_services.SystemMessage(kNotSupported);
  }
}

void TracerWindow::ShowAbout() {
  AboutBox about(this);
  about.exec();
}
