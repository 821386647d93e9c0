#pragma once
// The semi-transparent overlay: a caption-less, resizable, topmost window that
// shows the chart picture stretched to its client area, so that the user can
// line the picture up with the chart frame of the main window underneath.
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <string>

#include "tracer/ui/TracerServices.h"

class QAction;
class QKeyEvent;
class QMenu;
struct TracerState;

class ChartOverlay : public QDialog {
  Q_OBJECT
 public:
  // Commands of the overlay's pop-up menu, each a QAction of the window.
  enum class Command { Paste, Copy, LoadAnother, Extract, Opacity70, Opacity50, Opacity30, Discard, OkDone, Count };
  static constexpr int kBorder = 4;  // width of the sizing edge round the client area
  static constexpr int kPaintIntervalMs = 15;
  static constexpr int kSizingIntervalMs = 25;
  static constexpr int kDefaultAlphaPercent = 50;

  ChartOverlay(TracerState& state, const TracerServices& services, QWidget* owner);

  // Initialisation of one run: places the window over the plot rectangle,
  // takes the pending picture (or asks for one) and shows the window.
  void Open();

  int LoadPicture(const std::string& path);
  int FitToPicture();
  int ChoosePicture();
  int CapturePlotArea();
  void ReleaseImages();
  void RaiseOverlay();

  QAction* Action(Command command) const { return m_actions[static_cast<int>(command)]; }
  // Builds the pop-up menu with its enabled and checked states; the caller owns it.
  QMenu* BuildPopupMenu();

  bool HasPicture() const { return !m_image.isNull() && m_imageValid; }
  // Without a compositing manager the window's opacity is ignored: the overlay
  // then blends the picture itself with what lay under it when it opened.
  bool BlendsItself() const { return !m_composited; }
  // What the user is told besides the hints (a picture shown scaled down); empty when nothing.
  const QString& Notice() const { return m_notice; }
  bool HintsHidden() const { return m_hintsHidden; }
  int AlphaPercent() const { return m_alphaPercent; }
  // Client area in screen coordinates.
  QRect ClientRect() const;

  // Window geometry for a wanted client rectangle, in screen coordinates.
  QRect WindowForClient(const QRect& client) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 public slots:
  void reject() override;

 private:
  void DisableMainWindow();
  void ApplyStoredOpacity();
  void SetOpacity(int percent);
  void PlaceOverPlot();
  // The pending path or bitmap, else a picture file asked for; false without one.
  bool TakeInitialPicture();
  void FreePicture();
  void MakeActions();
  void ChooseAnother();
  void Discard();
  void OkDone();
  void Extract();
  void Paste();
  void CopyCapture();
  void DropFile(const std::string& path);
  void PostClose();
  bool PaintDropped();
  void ScalePicture();
  void DrawHints(QPainter& painter) const;
  // The screen and the main window as they are under the overlay, for the blend.
  void TakeBackground();
  void TakeMainWindowShot();
  void DrawBackground(QPainter& painter, const QRect& client) const;
  // Keyboard moving (arrows) and sizing (Shift+arrows) of the window.
  bool MoveOrSizeByKey(const QKeyEvent* event);
  void Tell(const QString& text);
  Qt::Edges EdgesAt(const QPoint& point) const;
  void SizeStep(const QPoint& globalPos);
  void EndSizeOrMove();

  TracerState& m_state;
  TracerServices m_services;
  QAction* m_actions[static_cast<int>(Command::Count)] = {};
  QImage m_image;
  bool m_imageValid = false;
  int m_alphaPercent = kDefaultAlphaPercent;
  bool m_hintsHidden = false;
  QPoint m_dragAnchor{-1, -1};
  QRect m_desktopRect;
  QRect m_plotRect;  // copy of the main window's plot rectangle
  QElapsedTimer m_clock;
  qint64 m_lastSizing = 0;
  // An edge drag in progress: which edges, and where it started.
  Qt::Edges m_sizingEdges;
  QRect m_sizingStart;
  QPoint m_sizingPress;
  QRect m_sizingPending;
  bool m_repaintQueued = false;
  bool m_composited = true;
  QPixmap m_screenShot;  // the screen before the overlay showed
  QRect m_screenRect;    // where that shot lies, in screen coordinates
  QPixmap m_mainShot;    // the main window's client area, drawn by itself
  QPoint m_mainOrigin;
  QString m_notice;
};
