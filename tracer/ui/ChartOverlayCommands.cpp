// The overlay's pop-up menu and its commands: clipboard, extraction, opacity.
#include "tracer/chart/CTraceChartStyle.h"
#include "tracer/ui/ChartOverlay.h"
#include "tracer/ui/PictureClipboard.h"
#include "tracer/ui/PopupMenu.h"
#include "tracer/ui/TracerMessages.h"
#include "tracer/ui/TracerState.h"
#include "tracer/ui/TracerWindow.h"

#include <QAction>
#include <QMenu>
#include <QPainter>

namespace {

// Ties each opacity command to the percentage it sets and its menu text; this one table drives
// both the action creation in MakeActions and the checked state in BuildPopupMenu, so a new level
// needs one entry here plus a Command value.
struct OpacityItem {
  ChartOverlay::Command command;
  int percent;
  const char* text;
};
constexpr OpacityItem kOpacityItems[] = {{ChartOverlay::Command::Opacity70, 70, "Opacity &70 %"},
                                         {ChartOverlay::Command::Opacity50, 50, "Opacity &50 %"},
                                         {ChartOverlay::Command::Opacity30, 30, "Opacity &30 %"}};

}  // namespace

// Fills m_actions once, from the constructor, so that Action() can index it by Command; the
// Opacity70, Opacity50 and Opacity30 slots are filled by the second loop, and Count only sizes the
// array.
void ChartOverlay::MakeActions() {
  struct Item {
    Command command;
    const char* text;
    const char* name;
    void (ChartOverlay::*run)();
  };
  const Item items[] = {
      {Command::Paste, "&Paste from Clipboard", "paste", &ChartOverlay::Paste},
      {Command::Copy, "&Copy to Clipboard", "copy", &ChartOverlay::CopyCapture},
      {Command::LoadAnother, "&Load another Picture...", "loadAnother", &ChartOverlay::ChooseAnother},
      {Command::Extract, "&Extract Curve", "extract", &ChartOverlay::Extract},
      {Command::Discard, "&Discard", "discard", &ChartOverlay::Discard},
      {Command::OkDone, "&Ok, done", "okDone", &ChartOverlay::OkDone},
  };
  for (const Item& item : items)
    m_actions[static_cast<int>(item.command)] = PopupMenu::NewAction(this, item.text, item.name, item.run);
  // Each opacity action captures its own percent by value, so the lambda stays valid after the
  // loop; making it checkable lets BuildPopupMenu mark the level in use.
  for (const OpacityItem& item : kOpacityItems) {
    const int percent = item.percent;
    QAction* action = PopupMenu::NewAction(this, item.text, QString("opacity%1").arg(percent),
                                           [this, percent] { SetOpacity(percent); });
    action->setCheckable(true);
    m_actions[static_cast<int>(item.command)] = action;
  }
}

// Enabled and checked states are recomputed each time the menu is built, so they follow the
// clipboard and m_alphaPercent as they are at that moment.
QMenu* ChartOverlay::BuildPopupMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName("overlayMenu");
  Action(Command::Paste)->setEnabled(PictureClipboard::HasImage());
  // Only a non-null image is needed to enable the item; CapturePlotArea also checks m_imageValid,
  // and a failure is reported through a message.
  Action(Command::Extract)->setEnabled(!m_image.isNull());
  for (Command command : {Command::Paste, Command::Copy, Command::LoadAnother, Command::Extract})
    menu->addAction(Action(command));
  menu->addSeparator();
  for (const OpacityItem& item : kOpacityItems) {
    // Only the entry equal to m_alphaPercent is checked; a stored value other than 70, 50 or 30
    // leaves none of them checked.
    Action(item.command)->setChecked(item.percent == m_alphaPercent);
    menu->addAction(Action(item.command));
  }
  menu->addSeparator();
  menu->addAction(Action(Command::Discard));
  menu->addAction(Action(Command::OkDone));
  return menu;
}

void ChartOverlay::ChooseAnother() { ChoosePicture(); }

void ChartOverlay::Discard() { close(); }

// Enter and the menu item both end here: a picture not yet extracted is extracted first, and the
// dialog is accepted even when that extraction fails with a message.
void ChartOverlay::OkDone() {
  if (!m_state.m_extracted) Extract();
  accept();
}

// The capture is cleared before a try and again after a failed one, so the main window never gets
// a stale capture; on success m_extracted keeps OkDone from extracting a second time.
void ChartOverlay::Extract() {
  m_state.m_capture = QImage();
  TracerWindow* main = m_state.m_mainWindow;
  if (CapturePlotArea() && !m_state.m_capture.isNull() && main != nullptr) {
    m_state.m_extracted = true;
    main->ExtractCapture();
    // The curve now drawn under the overlay shows through it without a compositor too.
    TakeMainWindowShot();
    update();
    return;
  }
  m_state.m_capture = QImage();
  m_services.SystemMessage(TracerMessages::kNoPictureToTrace);
}

// Builds m_state.m_capture at the plot rectangle's size: background fill and outline first, then
// the part of the scaled picture that overlaps the plot. Example: client left 100 and plot left
// 120 give dx 20, so source column 20 lands at capture x 0; with client left 130, dx is -10, the
// picture starts at capture x 10 and columns 0 to 9 keep the background.
int ChartOverlay::CapturePlotArea() {
  if (!HasPicture()) return 0;
  const QRect client = ClientRect();
  m_state.m_capture = QImage();
  // A frame dropped by the 15 ms rule may have left the scaled picture behind
  // the window's latest size.
  if (m_state.m_scaledImage.size() != client.size()) ScalePicture();
  if (m_state.m_scaledImage.isNull()) return 0;
  if (TracerWindow* main = m_state.m_mainWindow) {
    main->UpdatePlotRect();
    m_plotRect = main->PlotRect();
  }
  if (m_plotRect.isEmpty()) return 0;
  QImage capture(m_plotRect.size(), QImage::Format_RGB32);
  if (capture.isNull()) return 0;
  capture.fill(CTraceChartStyle::kBackground);
  QPainter painter(&capture);
  painter.setPen(CTraceChartStyle::kOutline);
  painter.drawRect(0, 0, capture.width() - 1, capture.height() - 1);
  // Where the client area does not cover the plot rectangle the background stays.
  const int dx = m_plotRect.left() - client.left();
  const int dy = m_plotRect.top() - client.top();
  // Source mode copies the picture's pixels over the fill instead of blending with it.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPoint(std::max(-dx, 0), std::max(-dy, 0)), m_state.m_scaledImage,
                    QRect(QPoint(std::max(dx, 0), std::max(dy, 0)), m_plotRect.size()));
  painter.end();
  m_state.m_capture = capture;
  return 1;
}

// Does nothing when the clipboard holds no image, so the current picture stays.
void ChartOverlay::Paste() {
  QImage pasted = PictureClipboard::TakeImage();
  if (pasted.isNull()) return;
  FreePicture();
  m_image = std::move(pasted);
  m_imageValid = true;
  m_state.m_extracted = false;  // a new picture has not been extracted yet
  if (FitToPicture()) update();
}

// The capture only carries the picture to the clipboard; it is cleared afterwards so that it is
// not taken for an extraction result.
void ChartOverlay::CopyCapture() {
  m_state.m_capture = QImage();
  CapturePlotArea();
  if (m_state.m_capture.isNull()) {
    m_services.SystemMessage(TracerMessages::kNoPictureToCopy);
    return;
  }
  PictureClipboard::PutImage(m_state.m_capture);
  m_state.m_capture = QImage();
}
