// Painting, mouse, keys and drops of the overlay.
#include "tracer/ui/ChartOverlay.h"
#include "tracer/ui/PopupMenu.h"
#include "tracer/ui/TracerPaths.h"
#include "tracer/ui/TracerState.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTimer>

namespace {
// Colour of the sizing frame painted round the client area.
const QColor kEdgeColour(64, 64, 64);
constexpr int kHintOffsetX = 100;
constexpr int kHintLineStep = 16;
// Smallest client side kept by key and edge sizing; with the border on both sides each window side
// stays at least 16 pixels.
constexpr int kMinClient = 8;
constexpr int kKeyStepFast = 10;  // pixels a Ctrl+arrow moves or sizes by
}  // namespace

// Rescales the picture to the current client size, ignoring the aspect ratio so it fills the area
// exactly; an empty image or client clears m_scaledImage, which paintEvent then shows as the
// window background.
void ChartOverlay::ScalePicture() {
  const QSize size = ClientRect().size();
  if (m_image.isNull() || size.isEmpty()) {
    m_state.m_scaledImage = QImage();
    return;
  }
  // Smooth scaling averages the source pixels that fall on each target pixel.
  m_state.m_scaledImage =
      m_image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
}

// A frame asked for within 15 ms of the last one shows the last frame again and
// comes back later, so that dragging does not stretch the picture at every step.
bool ChartOverlay::PaintDropped() {
  // Times come from m_clock, started in the constructor. A negative last time means no frame yet;
  // now < last lets the frame through after the clock went back; m_forcePaint, set by loads, fits
  // and ends of drags, always lets it through.
  const qint64 now = m_clock.elapsed();
  const qint64 last = m_state.m_lastPaintMs;
  if (m_state.m_forcePaint || last < 0 || now - last >= kPaintIntervalMs || now < last) {
    m_state.m_forcePaint = false;
    m_state.m_lastPaintMs = now;
    return false;
  }
  // Only one timer is queued at a time; with the last frame at 100 ms and now at 106 ms it fires
  // after 9 ms, once the 15 ms have passed.
  if (!m_repaintQueued) {
    m_repaintQueued = true;
    QTimer::singleShot(int(kPaintIntervalMs - (now - last)), this, [this] {
      m_repaintQueued = false;
      update();
    });
  }
  return true;
}

// Nothing is drawn until the state is ready. A dropped frame reuses the previous scaled picture at
// its old size; a frame that is let through rescales first.
void ChartOverlay::paintEvent(QPaintEvent*) {
  if (!m_state.m_ready) return;
  QPainter painter(this);
  const bool dropped = PaintDropped();
  if (!dropped && !m_image.isNull()) ScalePicture();
  // Clears a scaled picture left from a freed image, so a discarded picture does not stay on
  // screen.
  if (m_image.isNull()) m_state.m_scaledImage = QImage();
  painter.fillRect(rect(), kEdgeColour);
  // The client rectangle in widget coordinates, just inside the sizing edge.
  const QRect client(QPoint(kBorder, kBorder), ClientRect().size());
  if (m_state.m_scaledImage.isNull()) {
    painter.fillRect(client, palette().window());
  } else if (m_composited) {
    painter.drawImage(client.topLeft(), m_state.m_scaledImage);
  } else {
    // Without a compositor the window's opacity has no effect, so the saved screen and main window
    // are drawn first and the picture is painted over them at m_alphaPercent.
    DrawBackground(painter, client);
    painter.setOpacity(m_alphaPercent / 100.0);
    painter.drawImage(client.topLeft(), m_state.m_scaledImage);
    painter.setOpacity(1.0);
  }
  if (!m_hintsHidden) DrawHints(painter);
}

// What lies under the client area: the screen as it was when the overlay
// opened, the main window as it draws itself now.
void ChartOverlay::DrawBackground(QPainter& painter, const QRect& client) const {
  painter.save();
  painter.setClipRect(client);
  // The shots are kept in screen coordinates; subtracting the overlay's global origin puts them
  // where they lie under it.
  const QPoint origin = mapToGlobal(QPoint(0, 0));
  if (!m_screenShot.isNull()) painter.drawPixmap(m_screenRect.topLeft() - origin, m_screenShot);
  if (!m_mainShot.isNull()) painter.drawPixmap(m_mainOrigin - origin, m_mainShot);
  painter.restore();
}

void ChartOverlay::DrawHints(QPainter& painter) const {
  static const char* const kHints[] = {"Right-click (or Shift+F10) for the menu",
                                       "Drag with the left button to move or resize the overlay (arrows move, "
                                       "Shift+arrows resize)",
                                       "Esc closes the overlay"};
  painter.setFont(font());
  painter.setPen(Qt::black);
  painter.setBackground(Qt::white);
  painter.setBackgroundMode(Qt::OpaqueMode);
  // The hints start near the window's centre and are not clipped to the client area.
  const int x = kBorder + width() / 2 - kHintOffsetX;
  int y = kBorder + height() / 2 - kHintLineStep;
  const int ascent = painter.fontMetrics().ascent();
  for (const char* hint : kHints) {
    painter.drawText(x, y + ascent, QString::fromLatin1(hint));
    y += kHintLineStep;
  }
  // The compositor line and the notice follow the fixed hints, each only when it is not empty.
  for (const QString& line : {m_composited ? QString() : QString("Live transparency needs a compositor"), m_notice}) {
    if (line.isEmpty()) continue;
    painter.drawText(x, y + ascent, line);
    y += kHintLineStep;
  }
}

// Arrows move the window by one pixel, ten with Ctrl; with Shift they change width and height
// instead, growing to the right and downwards but never below the minimum. Any other key returns
// false so keyPressEvent passes it on; a handled key hides the hints and EndSizeOrMove forces a
// fresh frame.
bool ChartOverlay::MoveOrSizeByKey(const QKeyEvent* event) {
  QPoint step;
  switch (event->key()) {
    case Qt::Key_Left:
      step = QPoint(-1, 0);
      break;
    case Qt::Key_Right:
      step = QPoint(1, 0);
      break;
    case Qt::Key_Up:
      step = QPoint(0, -1);
      break;
    case Qt::Key_Down:
      step = QPoint(0, 1);
      break;
    default:
      return false;
  }
  if (event->modifiers() & Qt::ControlModifier) step *= kKeyStepFast;
  QRect placed = geometry();
  if (event->modifiers() & Qt::ShiftModifier) {
    const int minimum = kMinClient + 2 * kBorder;
    placed.setWidth(std::max(minimum, placed.width() + step.x()));
    placed.setHeight(std::max(minimum, placed.height() + step.y()));
  } else {
    placed.translate(step);
  }
  setGeometry(placed);
  m_hintsHidden = true;
  EndSizeOrMove();
  return true;
}

// The point is in widget coordinates; a corner returns two edges, and a window narrower than two
// borders reports both left and right.
Qt::Edges ChartOverlay::EdgesAt(const QPoint& point) const {
  Qt::Edges edges;
  if (point.x() < kBorder) edges |= Qt::LeftEdge;
  if (point.x() >= width() - kBorder) edges |= Qt::RightEdge;
  if (point.y() < kBorder) edges |= Qt::TopEdge;
  if (point.y() >= height() - kBorder) edges |= Qt::BottomEdge;
  return edges;
}

// Enter and Esc are queued, so the dialog ends after this key event has returned rather than
// inside it.
void ChartOverlay::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    QMetaObject::invokeMethod(
        this, [this] { OkDone(); }, Qt::QueuedConnection);
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    PostClose();
    return;
  }
  if (event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier)) {
    // Shift+F10 opens the menu at the client area's top-left corner, as a right-click there would.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(kBorder, kBorder), mapToGlobal(QPoint(kBorder, kBorder)),
                           Qt::NoModifier);
    contextMenuEvent(&menu);
    return;
  }
  if (MoveOrSizeByKey(event)) return;
  QDialog::keyPressEvent(event);
}

// A left press on the border starts an edge drag, keeping the start geometry and the global press
// point that SizeStep measures from; anywhere else the press point, in client coordinates, becomes
// the drag anchor.
void ChartOverlay::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QDialog::mousePressEvent(event);
  const QPoint point = event->position().toPoint();
  m_sizingEdges = EdgesAt(point);
  if (m_sizingEdges) {
    m_sizingStart = geometry();
    m_sizingPress = event->globalPosition().toPoint();
    m_sizingPending = QRect();
    return;
  }
  m_dragAnchor = point - QPoint(kBorder, kBorder);
}

void ChartOverlay::mouseMoveEvent(QMouseEvent* event) {
  const QPoint global = event->globalPosition().toPoint();
  if (m_sizingEdges) {
    SizeStep(global);
  } else if (m_dragAnchor != QPoint(-1, -1) && (event->buttons() & Qt::LeftButton)) {
    // Keeps the pressed pixel under the cursor: the window's left edge is the cursor's x minus the
    // anchor and the border.
    move(global.x() - kBorder - m_dragAnchor.x(), global.y() - kBorder - m_dragAnchor.y());
    if (!m_hintsHidden) {
      m_hintsHidden = true;
      update();
    }
  } else {
    // With no drag going on, the cursor shows which sizing edges lie under it; the top-left and
    // bottom-right corners use the falling diagonal.
    const Qt::Edges edges = EdgesAt(event->position().toPoint());
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical)
      setCursor(edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge)
                    ? Qt::SizeFDiagCursor
                    : Qt::SizeBDiagCursor);
    else if (horizontal)
      setCursor(Qt::SizeHorCursor);
    else if (vertical)
      setCursor(Qt::SizeVerCursor);
    else
      unsetCursor();
  }
  QDialog::mouseMoveEvent(event);
}

void ChartOverlay::mouseReleaseEvent(QMouseEvent* event) {
  // Ends either kind of drag: clearing m_sizingEdges stops further SizeStep calls, and
  // EndSizeOrMove applies any step that was held back.
  if (event->button() == Qt::LeftButton && (m_sizingEdges || m_dragAnchor != QPoint(-1, -1))) {
    m_sizingEdges = {};
    EndSizeOrMove();
  }
  m_dragAnchor = QPoint(-1, -1);
  QDialog::mouseReleaseEvent(event);
}

// One step of an edge drag. Steps closer than 25 ms to the last handled one are
// only remembered; the last of them is applied when the drag ends.
void ChartOverlay::SizeStep(const QPoint& globalPos) {
  // Sizes come from the start rectangle and the total mouse offset, so steps that are held back
  // lose nothing; each moved edge stops the minimum away from the opposite one.
  const QPoint delta = globalPos - m_sizingPress;
  QRect proposed = m_sizingStart;
  const int minimum = kMinClient + 2 * kBorder;
  if (m_sizingEdges & Qt::LeftEdge) proposed.setLeft(std::min(proposed.left() + delta.x(), proposed.right() - minimum));
  if (m_sizingEdges & Qt::RightEdge)
    proposed.setRight(std::max(proposed.right() + delta.x(), proposed.left() + minimum));
  if (m_sizingEdges & Qt::TopEdge) proposed.setTop(std::min(proposed.top() + delta.y(), proposed.bottom() - minimum));
  if (m_sizingEdges & Qt::BottomEdge)
    proposed.setBottom(std::max(proposed.bottom() + delta.y(), proposed.top() + minimum));
  const qint64 now = m_clock.elapsed();
  if (m_lastSizing != 0 && now - m_lastSizing < kSizingIntervalMs) {
    m_sizingPending = proposed;
    return;
  }
  m_sizingPending = QRect();
  m_hintsHidden = true;
  // Zero stands for no step yet, so a step taken at clock time 0 is stored as 1.
  m_lastSizing = now == 0 ? 1 : now;
  setGeometry(proposed);
  update();
}

// Applies a step held back by the 25 ms rule, forces the next paint and renews the main window
// shot used for the blend.
void ChartOverlay::EndSizeOrMove() {
  if (m_sizingPending.isValid()) {
    setGeometry(m_sizingPending);
    m_sizingPending = QRect();
  }
  m_state.m_forcePaint = true;
  TakeMainWindowShot();
  update();
}

void ChartOverlay::contextMenuEvent(QContextMenuEvent* event) {
  PopupMenu::Run(BuildPopupMenu(), event, this, QPoint(kBorder, kBorder));
  update();
}

// Only drags that carry URLs are accepted; the file type is checked later by LoadPicture.
void ChartOverlay::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ChartOverlay::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty()) return;
  event->acceptProposedAction();
  std::string path = urls.first().toLocalFile().toStdString();
  // Long names are cut to kDroppedNameMax before loading.
  if (path.size() > TracerPaths::kDroppedNameMax) path.resize(TracerPaths::kDroppedNameMax);
  DropFile(path);
}

// A failed load frees the picture, so the window shows the empty background.
void ChartOverlay::DropFile(const std::string& path) {
  m_imageValid = LoadPicture(path) != 0 && !m_image.isNull();
  if (m_imageValid) {
    FitToPicture();
    update();
  } else {
    FreePicture();
    update();
  }
}
