/*
 * Builds and runs the main window: a framed chart control, a row of command buttons of which only
 * Help and Quit show, and a hint line under the chart. Commands arrive by id from the buttons and
 * the right-click menu, and OnCommand sends them to the load, paste, copy, save and help handlers.
 * Pictures from a file, the clipboard, a drop or the command line reach the overlay window through
 * the shared state's pending path or bitmap. The overlay later calls OnExtractionRequest with its
 * capture, and OverlayEnded re-enables the window. Quitting and closing both pass through
 * ConfirmQuit, so an unsaved extraction is offered a save first.
 */
#include "tracer/ui/CCurviDlg.h"
#include "common/CalibrationText.h"

#include "tracer/chart/CTraceChart.h"
#include "tracer/chart/CTraceChartStyle.h"
#include "tracer/ui/CChartControl.h"
#include "tracer/ui/CCurviAbout.h"
#include "tracer/ui/CCurviClipboard.h"
#include "tracer/ui/CCurviLayout.h"
#include "tracer/ui/CCurviMenu.h"
#include "tracer/ui/CCurviPaths.h"
#include "tracer/ui/CCurviState.h"
#include "tracer/ui/CTransPaWin.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

namespace {
// The main window's buttons, positions and sizes in dialog units.
struct ButtonInfo {
  // Also used as the button's object name, which lets SetCommandButtonsEnabled find the button
  // again.
  int id;
  const char* text;
  int x;
};
// All buttons share one row and one size; only x differs between them.
constexpr int kButtonY = 208;
constexpr int kButtonW = 88;
constexpr int kButtonH = 16;
// The file buttons must keep ids from kLoadGraphic to kSaveCalibration, because BuildLayout hides
// exactly that range.
constexpr ButtonInfo kButtons[] = {
    {CCurviDlg::kLoadGraphic, "Load a Graphic", 11},
    {CCurviDlg::kSaveGraphic, "Save the Graphic", 121},
    {CCurviDlg::kLoadCalibration, "Load a Calibration File", 231},
    {CCurviDlg::kSaveCalibration, "Save the Calibration File", 341},
    {CCurviDlg::kHelp, "Help", 523},
    {CCurviDlg::kQuit, "Quit", 631},
};

// Shown in the hint line except while a note about filled columns replaces it.
constexpr const char* kMenuHint = "Click right to access the pop-up menu";

using CurviMenu::AddItem;
}  // namespace

const char* const CCurviDlg::kNotAChart = "Sorry, This file does not hold a valid chart...";

std::string CCurviDlg::NotAChartText(const std::string& path) {
  // The reason is added on a second line only when the file yields one; an empty reason leaves the
  // bare message.
  const std::string why = CalibrationFileProblem(path.c_str());
  return why.empty() ? std::string(kNotAChart) : std::string(kNotAChart) + "\n" + why;
}
const char* const CCurviDlg::kNotSupported = "Not a supported format";

CCurviDlg::CCurviDlg(CCurviState& state, const CCurviServices& services, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_state(state),
      m_services(services) {
  setObjectName("102");
  setWindowTitle("Microphone Calibration");
  setWindowIcon(CurviLayout::ProgramIcon());
  resize(CurviLayout::Size(730, 227));
  BuildLayout();
  // A window of its own, not a child: disabling the main window while the
  // overlay runs must leave the overlay enabled.
  m_overlay = new CTransPaWin(m_state, m_services, nullptr);
  // OverlayEnded runs whenever the overlay dialog finishes, and receives its result code.
  connect(m_overlay, &QDialog::finished, this, &CCurviDlg::OverlayEnded);

  // The chart control's Render checks these two fields, so they are set only after the layout
  // exists; the destructor clears them again.
  m_state.m_mainWindow = this;
  m_state.m_ready = true;
  // Starting with no curve also resets the unsaved flag and the hint line.
  SetCurvePresent(false);
  setAcceptDrops(true);
  m_chartName.clear();
  m_plotRect = QRect();
}

CCurviDlg::~CCurviDlg() {
  // The overlay has no parent, so this window has to delete it itself.
  delete m_overlay;
  m_state.m_ready = false;
  m_state.m_mainWindow = nullptr;
}

void CCurviDlg::BuildLayout() {
  auto* group = new QGroupBox("Microphone Frequency Response", this);
  group->setObjectName("1001");
  group->setGeometry(CurviLayout::Rect(5, 2, 719, 203));

  m_chartControl = new CChartControl(m_state, m_services, this);
  m_chartControl->setObjectName("1002");
  m_chartControl->setGeometry(CurviLayout::Rect(9, 12, 710, 188));
  m_chartControl->setToolTip(
      "Right-click for the menu: load, paste or drop a maker's chart picture to trace it,\n"
      "or load, save and copy calibration files and chart pictures");

  for (const ButtonInfo& info : kButtons) {
    auto* button = new QPushButton(QString::fromLatin1(info.text), this);
    button->setObjectName(QString::number(info.id));
    button->setGeometry(CurviLayout::Rect(info.x, kButtonY, kButtonW, kButtonH));
    button->setAutoDefault(false);
    // The id is captured by value, so each button's lambda keeps its own command.
    const int id = info.id;
    connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
    // The four file buttons stay hidden: the pop-up menu carries their commands.
    if (id >= kLoadGraphic && id <= kSaveCalibration) button->hide();
    // Quit is the default button, so Enter triggers Quit, which still asks about an unsaved curve.
    if (id == kQuit) button->setDefault(true);
  }

  m_hint = new QLabel(kMenuHint, this);
  m_hint->setObjectName("1008");
  m_hint->setTextFormat(Qt::PlainText);
  m_hint->setFont(CTraceChartStyle::HintFont());
  m_hint->setGeometry(CurviLayout::Rect(200, 211, 288, 13));
  m_hint->show();
}

// Computes the plot area in screen coordinates from the control's bottom-left corner. For example,
// a control at global (100, 200) and 300 high, with kPlotLeft 40 and kPlotTopFromBottom 250, gives
// bottom 500 and a top-left of (140, 250).
void CCurviDlg::UpdatePlotRect() {
  const QPoint topLeft = m_chartControl->mapToGlobal(QPoint(0, 0));
  const int left = topLeft.x();
  const int bottom = topLeft.y() + m_chartControl->height();
  m_plotRect = QRect(QPoint(left + CTraceChart::kPlotLeft, bottom - CTraceChart::kPlotTopFromBottom),
                     QSize(CChartControl::kPlotWidth, CChartControl::kPlotHeight));
}

bool CCurviDlg::CurvePresent() const { return m_chartControl->CurvePresent(); }

// A curve shown anew (loaded, cleared) holds no unsaved extraction.
void CCurviDlg::SetCurvePresent(bool present) {
  m_unsavedCurve = false;
  // Any note about filled columns left by the last extraction is cleared along with the flag.
  m_hint->setText(kMenuHint);
  m_hint->setToolTip(QString());
  m_chartControl->SetCurvePresent(present);
}

void CCurviDlg::SetChartName(const std::string& name) {
  m_chartName = name;
  Repaint();
}

void CCurviDlg::Repaint() {
  m_chartControl->update();
  update();
}

int CCurviDlg::RestoreWindow() {
  if (!m_state.m_ready) return -1;
  // Only the minimized bit is cleared, so a maximized window stays maximized.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  Repaint();
  return 0;
}

void CCurviDlg::SetCommandButtonsEnabled(bool enabled) {
  // Buttons are looked up by the object name set in BuildLayout; a button that is not found is
  // skipped.
  for (const ButtonInfo& info : kButtons)
    if (auto* button = findChild<QPushButton*>(QString::number(info.id))) button->setEnabled(enabled);
}

QMenu* CCurviDlg::BuildPopupMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName("198");
  const bool curve = CurvePresent();
  // Paste is offered only while the clipboard holds a picture; copying and both saves need a curve
  // on the chart.
  AddItem(menu, kPaste, "Paste from Clipboard")->setEnabled(CurviClipboard::HasImage());
  AddItem(menu, kCopy, "Copy to Clipboard")->setEnabled(curve);
  AddItem(menu, kLoadGraphic, "Load a Graphic");
  AddItem(menu, kSaveGraphic, "Save the Graphic")->setEnabled(curve);
  // The menu's calibration items carry their own ids, which OnCommand treats like the hidden
  // buttons' ids.
  AddItem(menu, kMenuLoadCalibration, "Load a Calibration File");
  AddItem(menu, kMenuSaveCalibration, "Save the Calibration File")->setEnabled(curve);
  // The desktop has no system menu to carry the About item; it sits here instead.
  menu->addSeparator();
  AddItem(menu, kAbout, "&About Curvitrace...");
  AddItem(menu, kCloseMenu, "Close Menu");
  return menu;
}

void CCurviDlg::contextMenuEvent(QContextMenuEvent* event) {
  // Run deletes the menu and returns 0 when nothing was picked, so no command runs then; the
  // window repaints either way.
  const int id = CurviMenu::Run(BuildPopupMenu(), event, this, QPoint(0, 0));
  if (id != 0) OnCommand(id);
  Repaint();
}

void CCurviDlg::OnCommand(int id) {
  switch (id) {
    case kPaste:
      Paste();
      break;
    case kCopy:
      CopyChart();
      break;
    case kLoadGraphic:
      LoadGraphic();
      break;
    case kSaveGraphic:
      SaveGraphic();
      break;
    case kLoadCalibration:
    case kMenuLoadCalibration:
      LoadCalibration();
      break;
    case kSaveCalibration:
    case kMenuSaveCalibration:
      SaveCalibration();
      break;
    case kCloseMenu:
      Repaint();
      break;
    case kHelp:
      Help();
      break;
    case kAbout:
      ShowAbout();
      break;
    case kQuit:
      // done is called directly because this window's reject() does nothing.
      if (ConfirmQuit()) done(QDialog::Rejected);
      break;
    default:
      break;
  }
}

// The flag alone is not enough: a curve that has been cleared since the extraction leaves nothing
// to save.
bool CCurviDlg::HasUnsavedCurve() const { return m_unsavedCurve && CurvePresent(); }

bool CCurviDlg::ConfirmQuit() {
  if (!HasUnsavedCurve()) return true;
  switch (m_services.AskUnsaved(this)) {
    case CCurviServices::UnsavedChoice::Save:
      SaveCalibration();
      return !HasUnsavedCurve();  // a cancelled or failed save keeps the window
    case CCurviServices::UnsavedChoice::Discard:
      return true;
    case CCurviServices::UnsavedChoice::Cancel:
      break;
  }
  return false;
}

void CCurviDlg::reject() {}

void CCurviDlg::keyPressEvent(QKeyEvent* event) {
  // Esc is swallowed here so QDialog's default handling never reaches reject; other keys go on as
  // usual.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Closing the window ends the program as accepted; Quit ends it as cancelled.
void CCurviDlg::closeEvent(QCloseEvent* event) {
  // When the user goes back, the event is ignored so the window stays open.
  if (!ConfirmQuit()) {
    event->ignore();
    return;
  }
  // accept sets the Accepted result that exec in Run returns.
  accept();
  event->accept();
}

void CCurviDlg::RunOverlay() { m_overlay->Open(); }

void CCurviDlg::OverlayEnded(int result) {
  // Any ending other than Accepted leaves the window with no curve and no chart name.
  if (result != QDialog::Accepted) {
    SetCurvePresent(false);
    m_chartName.clear();
  }
  // Prompts and file choosers get this window as their owner again.
  m_services.SetDialogOwner(this);
  setEnabled(true);
  SetCommandButtonsEnabled(true);
  Repaint();
  raise();
  activateWindow();
  setFocus();
}

long CCurviDlg::OnExtractionRequest(int request) {
  // Only the extraction request is handled, and only while the shared state holds a capture;
  // anything else returns 0 at once.
  if (request != kExtractRequest || m_state.g_capture.isNull()) return 0;
  // Refreshed so that PlotRect matches where the window is now.
  UpdatePlotRect();
  const bool extracted = m_chartControl->ExtractFrom(m_state.g_capture);
  if (!extracted)
    m_services.SystemMessage("Sorry, could not extract the curve... Try to enhance the original graphic image.");
  // SetCurvePresent clears the unsaved flag, so the flag is set again afterwards, and only on
  // success.
  SetCurvePresent(extracted);
  m_unsavedCurve = extracted;
  // Columns filled from their neighbours are said beside the chart, without a
  // box to close: briefly in the line under it, whole in its tooltip.
  const std::string note = extracted ? m_services.m_chart->HiddenColumnsNote() : std::string();
  const QString brief = QString::number(m_services.m_chart->HiddenColumns()) + " hidden columns filled from neighbours";
  m_hint->setText(note.empty() ? QString(kMenuHint) : brief);
  m_hint->setToolTip(QString::fromStdString(note));
  Repaint();
  // The overlay is brought back to the front after the main window repaints.
  m_overlay->RaiseOverlay();
  return 0;
}

void CCurviDlg::Paste() {
  // Without a clipboard picture nothing changes and the overlay is not opened.
  if (!CurviClipboard::HasImage()) return;
  QImage copy = CurviClipboard::TakeImage();
  UpdatePlotRect();
  // Both pending inputs are cleared first, so a failed copy leaves neither for the overlay, which
  // still opens.
  m_state.g_pendingImagePath.clear();
  m_state.g_pendingBitmap = QImage();
  if (copy.isNull())
    m_services.Message("Could not copy image bitmap", "ERROR");
  else
    m_state.g_pendingBitmap = std::move(copy);
  RunOverlay();
}

void CCurviDlg::CopyChart() {
  // There are two separate messages: one for no curve at all, one for a curve whose picture copy
  // came back null.
  if (!CurvePresent()) {
    m_services.Message("No Chart on screen");
    return;
  }
  const QImage chart = m_chartControl->CopyChartBitmap();
  if (chart.isNull()) {
    m_services.Message("No valid Chart on screen");
    return;
  }
  CurviClipboard::PutImage(chart);
}

void CCurviDlg::LoadGraphic() {
  // Loading a graphic starts from an empty chart: the old curve and name go before the overlay
  // opens, with no pending path.
  SetCurvePresent(false);
  m_chartName.clear();
  Repaint();
  UpdatePlotRect();
  m_state.g_pendingImagePath.clear();
  RunOverlay();
}

void CCurviDlg::dragEnterEvent(QDragEnterEvent* event) {
  // Only drags carrying URLs are accepted; their paths are checked later by extension.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CCurviDlg::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    paths << url.toLocalFile();
  event->acceptProposedAction();
  DropFiles(paths);
}

void CCurviDlg::DropFiles(const QStringList& paths) {
  // Only the first path is opened, and as a drop, so a refused file gives no message.
  if (!paths.isEmpty()) OpenFile(paths.first().toStdString(), false);
}

void CCurviDlg::OpenAtStart(const QString& path) { m_startFile = path; }

void CCurviDlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // The start file is cleared before it is opened so a later paint does not open it again. The
  // open is queued so it runs after this paint, once the window is on the screen.
  if (m_startFile.isEmpty()) return;
  const std::string path = m_startFile.toStdString();
  m_startFile.clear();
  QMetaObject::invokeMethod(
      this, [this, path] { OpenFile(path, true); }, Qt::QueuedConnection);
}

void CCurviDlg::OpenFile(std::string path, bool report) {
  // Paths longer than kDroppedNameMax are cut to that length before the extension is read.
  if (path.size() > CurviPaths::kDroppedNameMax) path.resize(CurviPaths::kDroppedNameMax);
  const std::string ext = CurviPaths::LowerExtension(path);
  // A named .frd file is a calibration file too; a dropped one is ignored.
  if (ext == "txt" || (report && ext == "frd")) {
    if (m_chartControl->ReadCalibration(path)) {
      m_chartName = CurviPaths::ChartNameOf(path);
      // A loaded calibration counts as saved, and SetCurvePresent clears the unsaved flag.
      SetCurvePresent(true);
      Repaint();
    } else if (report) {
      m_services.Message(NotAChartText(path).c_str());
    }
  } else if (ext == "bmp" || ext == "jpg" || ext == "png") {
    UpdatePlotRect();
    // Pictures are not read here: the path is left in the shared state and the overlay opens.
    m_state.g_pendingImagePath = path;
    RunOverlay();
  } else if (report) {
    m_services.SystemMessage(kNotSupported);
  }
}

void CCurviDlg::ShowAbout() {
  CCurviAbout about(this);
  about.exec();
}
