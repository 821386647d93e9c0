#include "tracer/ui/ChartOverlay.h"

#include "common/ui/CFileChooser.h"
#include "tracer/chart/DecodePictureFile.h"
#include "tracer/ui/DesktopCompositor.h"
#include "tracer/ui/TracerMessages.h"
#include "tracer/ui/TracerPaths.h"
#include "tracer/ui/TracerState.h"
#include "tracer/ui/TracerWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace {
// Size of the overlay before it is placed: 316 x 182 dialog units.
constexpr int kInitialWidth = 474;
constexpr int kInitialHeight = 296;
// Room the desktop must keep round a picture shown 1:1.
constexpr int kDesktopMarginX = 30;
constexpr int kDesktopMarginY = 50;
constexpr const char* kPictureFilter = "PNG (*.png);;BMP (*.bmp);;JPG (*.jpg)";
constexpr const char* kNoCompositor =
    "Live transparency needs a compositor: the overlay blends the picture with the screen as it was when it opened";
}  // namespace

ChartOverlay::ChartOverlay(TracerState& state, const TracerServices& services, QWidget* owner)
    : QDialog(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_state(state),
      m_services(services) {
  setObjectName("chartOverlay");
  setWindowTitle("Semi-transparent window");
  // The main window runs modally itself; an overlay that were not modal on top of
  // it would be blocked from all input. Modal, it takes the input and the main
  // window waits underneath.
  setWindowModality(Qt::ApplicationModal);
  setAcceptDrops(true);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(kInitialWidth, kInitialHeight);
  MakeActions();
  m_clock.start();
}

QRect ChartOverlay::ClientRect() const { return geometry().adjusted(kBorder, kBorder, -kBorder, -kBorder); }

QRect ChartOverlay::WindowForClient(const QRect& client) const {
  return client.adjusted(-kBorder, -kBorder, kBorder, kBorder);
}

void ChartOverlay::Open() {
  m_hintsHidden = false;
  ReleaseImages();
  DisableMainWindow();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) m_desktopRect = screen->geometry();
  m_dragAnchor = QPoint(-1, -1);
  m_sizingEdges = {};
  ApplyStoredOpacity();
  PlaceOverPlot();
  m_lastSizing = 0;
  FreePicture();
  m_state.m_extracted = false;
  m_notice.clear();
  m_composited = DesktopCompositor::Running();
  if (!m_composited) TakeBackground();
  // The picture is taken before the window shows: an empty overlay, on top of
  // everything, would hide the file dialog and the messages behind it.
  if (!TakeInitialPicture()) {
    PostClose();
    return;
  }
  if (!FitToPicture()) FreePicture();
  // Said after the picture came in: loading it resets the hint line.
  TracerWindow* main = m_state.m_mainWindow;
  if (main != nullptr && !m_composited) {
    main->SayHint(m_notice.isEmpty() ? QString(kNoCompositor) : m_notice + ". " + kNoCompositor);
    TakeMainWindowShot();
  }
  show();
  m_services.SetDialogOwner(this);
  RaiseOverlay();
}
void ChartOverlay::DisableMainWindow() {
  TracerWindow* main = m_state.m_mainWindow;
  if (main == nullptr) return;
  main->raise();
  main->SetCommandButtonsEnabled(false);
  main->setEnabled(false);
}

void ChartOverlay::ApplyStoredOpacity() {
  int percent = kDefaultAlphaPercent;
  if (!m_services.ReadAlpha(percent)) {
    percent = kDefaultAlphaPercent;
    m_services.WriteAlpha(percent);
  }
  m_alphaPercent = percent;
  setWindowOpacity((m_alphaPercent * 255 / 100) / 255.0);
}

void ChartOverlay::SetOpacity(int percent) {
  m_alphaPercent = percent;
  m_services.WriteAlpha(percent);
  setWindowOpacity((m_alphaPercent * 255 / 100) / 255.0);
  update();
}

// The client area covers the main window's plot rectangle exactly.
void ChartOverlay::PlaceOverPlot() {
  TracerWindow* main = m_state.m_mainWindow;
  if (main == nullptr || !m_state.m_ready) return;
  main->UpdatePlotRect();
  const QRect plot = main->PlotRect();
  if (plot.width() <= 0 || plot.height() <= 0) return;
  m_plotRect = plot;
  setGeometry(WindowForClient(plot));
}

bool ChartOverlay::TakeInitialPicture() {
  if (!m_state.m_pendingImagePath.empty()) return LoadPicture(m_state.m_pendingImagePath) != 0;
  if (!m_state.m_pendingBitmap.isNull()) {
    m_image = std::move(m_state.m_pendingBitmap);
    m_state.m_pendingBitmap = QImage();
    m_imageValid = true;
    return true;
  }
  return ChoosePicture() != 0;
}

// Ends the run as cancelled once the current event is done; also when the
// window never showed, so that the main window always comes back.
void ChartOverlay::PostClose() { QMetaObject::invokeMethod(this, &ChartOverlay::reject, Qt::QueuedConnection); }

void ChartOverlay::FreePicture() {
  m_image = QImage();
  m_imageValid = false;
}

void ChartOverlay::ReleaseImages() {
  FreePicture();
  m_state.m_capture = QImage();
  m_state.m_scaledImage = QImage();
  m_plotRect = QRect();
}

int ChartOverlay::FitToPicture() {
  if (!HasPicture()) return 0;
  const QSize room(m_desktopRect.width() - kDesktopMarginX, m_desktopRect.height() - kDesktopMarginY);
  if (room.isEmpty()) return 0;
  if (m_image.width() > room.width() || m_image.height() > room.height()) {
    // Shown whole, scaled down to the screen, rather than not at all.
    const QSize original = m_image.size();
    m_image = m_image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const int percent = static_cast<int>(100.0 * m_image.width() / original.width());
    Tell(QString("The picture (%1 x %2) is larger than the screen: shown at %3 %")
             .arg(original.width())
             .arg(original.height())
             .arg(percent));
  }
  const int w = m_image.width();
  const int h = m_image.height();
  TracerWindow* main = m_state.m_mainWindow;
  if (main != nullptr) {
    main->UpdatePlotRect();
    m_plotRect = main->PlotRect();
  }
  const int cx = m_plotRect.left() + m_plotRect.width() / 2;
  const int cy = m_plotRect.top() + m_plotRect.height() / 2;
  // Centred on the plot, moved in where that would put it past the screen's edge.
  const int left =
      std::max(m_desktopRect.left(), std::min(cx - w / 2 - kBorder, m_desktopRect.right() + 1 - w - 2 * kBorder));
  const int top =
      std::max(m_desktopRect.top(), std::min(cy - h / 2 - kBorder, m_desktopRect.bottom() + 1 - h - 2 * kBorder));
  // The client area shows the picture 1:1, centred on the plot rectangle.
  setGeometry(QRect(left, top, w + 2 * kBorder, h + 2 * kBorder));
  m_state.m_forcePaint = true;
  RaiseOverlay();
  return 1;
}

int ChartOverlay::LoadPicture(const std::string& path) {
  const std::string ext = TracerPaths::LowerExtension(path);
  if (ext == "txt") {
    m_services.SystemMessage(TracerMessages::kTextFileInOverlay);
    return 0;
  }
  if (ext != "bmp" && ext != "jpg" && ext != "png") {
    m_services.SystemMessage(TracerWindow::kNotSupported);
    return 0;
  }
  m_state.m_extracted = false;
  FreePicture();
  std::string why;
  m_image = DecodePictureFile(path, why);
  int result = 0;
  if (!m_image.isNull()) {
    TracerWindow* main = m_state.m_mainWindow;
    if (main != nullptr) main->SetCurvePresent(false);
    m_state.m_graphicsDir = TracerPaths::FolderOf(path);
    m_services.WriteDirectory("Graphics", m_state.m_graphicsDir);
    m_imageValid = true;
    if (main != nullptr) main->SetChartName(TracerPaths::ChartNameOf(path));
    FitToPicture();  // a picture too large for the desktop is shown stretched
    result = 1;
  } else {
    m_imageValid = false;
    m_services.SystemMessage((std::string(TracerMessages::kCannotOpenPicture) + ": " + why).c_str());
  }
  m_state.m_forcePaint = true;
  update();
  return result;
}

int ChartOverlay::ChoosePicture() {
  const std::string start = m_services.ReadDirectory("Graphics", m_state.m_graphicsDir);
  std::string folder;
  if (!start.empty()) {
    const std::string candidate = TracerPaths::FolderOf(start);
    if (TracerPaths::IsDirectory(candidate)) folder = candidate;
  }
  if (folder.empty()) folder = TracerPaths::FolderWithFiles(m_state.m_exeDir, {".png", ".jpg", ".bmp"});
  m_state.m_graphicsDir = folder;
  std::string path;
  if (m_services.m_files == nullptr ||
      !m_services.m_files->OpenFile("png", kPictureFilter, TracerPaths::FolderOf(folder).c_str(), path))
    return 0;
  const int result = LoadPicture(path);
  m_imageValid = result != 0 && !m_image.isNull();
  if (result) {
    m_state.m_graphicsDir = TracerPaths::FolderOf(path);
    m_services.WriteDirectory("Graphics", m_state.m_graphicsDir);
  }
  return result;
}

void ChartOverlay::Tell(const QString& text) {
  m_notice = text;
  if (TracerWindow* main = m_state.m_mainWindow) main->SayHint(text);
}

void ChartOverlay::TakeBackground() {
  m_screenShot = QPixmap();
  m_screenRect = QRect();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    m_screenShot = screen->grabWindow(0);
    m_screenRect = screen->geometry();
  }
  TakeMainWindowShot();
}

void ChartOverlay::TakeMainWindowShot() {
  TracerWindow* main = m_state.m_mainWindow;
  if (main == nullptr || m_composited) return;
  m_mainShot = main->grab();
  m_mainOrigin = main->mapToGlobal(QPoint(0, 0));
}

void ChartOverlay::RaiseOverlay() {
  TracerWindow* main = m_state.m_mainWindow;
  if (main != nullptr) main->raise();
  raise();
  activateWindow();
  setFocus();
}

void ChartOverlay::reject() {
  ReleaseImages();
  QDialog::reject();
}
