// The overlay's pop-up menu and its commands: clipboard, extraction, opacity.
#include "tracer/chart/CTraceChartStyle.h"
#include "tracer/ui/CCurviClipboard.h"
#include "tracer/ui/CCurviDlg.h"
#include "tracer/ui/CCurviMenu.h"
#include "tracer/ui/CCurviState.h"
#include "tracer/ui/CTransPaWin.h"

#include <QMenu>
#include <QPainter>

namespace {

// One opacity choice in the overlay's menu: its command id, the percentage applied, and its label.
struct OpacityItem {
  int id;
  int percent;
  const char* text;
};
constexpr OpacityItem kOpacityItems[] = {{CTransPaWin::kOpacity70, 70, "Opacity 70 %"},
                                         {CTransPaWin::kOpacity50, 50, "Opacity 50 %"},
                                         {CTransPaWin::kOpacity30, 30, "Opacity 30 %"}};

using CurviMenu::AddItem;
}  // namespace

QMenu* CTransPaWin::BuildPopupMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName("199");
  AddItem(menu, kPaste, "Paste from Clipboard")->setEnabled(CurviClipboard::HasImage());
  AddItem(menu, kCopy, "Copy to Clipboard");
  AddItem(menu, kLoadAnother, "Load another Graphic");
  // Extraction is offered only once a picture is loaded.
  AddItem(menu, kExtract, "Extract Curve")->setEnabled(!m_image.isNull());
  menu->addSeparator();
  for (const OpacityItem& item : kOpacityItems) {
    QAction* action = AddItem(menu, item.id, item.text);
    action->setCheckable(true);
    // The item whose percentage matches the overlay's current opacity shows as checked.
    action->setChecked(item.percent == m_alphaPercent);
  }
  menu->addSeparator();
  AddItem(menu, kDiscard, "Discard");
  AddItem(menu, kOkDone, "Ok, done");
  return menu;
}

void CTransPaWin::OnCommand(int id) {
  switch (id) {
    case kPaste:
      Paste();
      break;
    case kCopy:
      CopyCapture();
      break;
    case kLoadAnother:
      ChoosePicture();
      break;
    case kExtract:
      Extract();
      break;
    case kOkDone:
      OkDone();
      break;
    case kDiscard:
    // Discard and Cancel both just close the overlay; only Ok, done accepts it.
    case kCancel:
      close();
      break;
    default:
      // Ids not matched above are looked up among the opacity items; an unknown id does nothing.
      for (const OpacityItem& item : kOpacityItems)
        if (item.id == id) SetOpacity(item.percent);
      break;
  }
}

void CTransPaWin::OkDone() {
  // A picture that has not been extracted yet is extracted first; the overlay is accepted even if
  // that extraction fails.
  if (!m_state.g_extracted) Extract();
  accept();
}

void CTransPaWin::Extract() {
  // The old capture is dropped first, so a failed capture leaves none behind.
  m_state.g_capture = QImage();
  CCurviDlg* main = m_state.m_mainWindow;
  // The main window reads the capture from the shared state, so both a capture and a main window
  // are needed.
  if (CapturePlotArea() && !m_state.g_capture.isNull() && main != nullptr) {
    m_state.g_extracted = true;
    main->OnExtractionRequest(CCurviDlg::kExtractRequest);
    return;
  }
  m_state.g_capture = QImage();
  m_services.SystemMessage("No image to extract, you must first open an image file !");
}

int CTransPaWin::CapturePlotArea() {
  // Every early return gives 0 and leaves the capture empty.
  if (!HasPicture()) return 0;
  const QRect client = ClientRect();
  m_state.g_capture = QImage();
  // A frame dropped by the 15 ms rule may have left the scaled picture behind
  // the window's latest size.
  if (m_state.g_scaledImage.size() != client.size()) ScalePicture();
  if (m_state.g_scaledImage.isNull()) return 0;
  if (CCurviDlg* main = m_state.m_mainWindow) {
    main->UpdatePlotRect();
    m_plotRect = main->PlotRect();
  }
  if (m_plotRect.isEmpty()) return 0;
  // The capture has exactly the plot rectangle's size.
  QImage capture(m_plotRect.size(), QImage::Format_RGB32);
  if (capture.isNull()) return 0;
  // A background fill and a one-pixel outline frame the capture before the picture is copied in.
  capture.fill(CTraceChartStyle::kBackground);
  QPainter painter(&capture);
  painter.setPen(CTraceChartStyle::kOutline);
  painter.drawRect(0, 0, capture.width() - 1, capture.height() - 1);
  // Where the client area does not cover the plot rectangle the background stays.
  const int dx = m_plotRect.left() - client.left();
  const int dy = m_plotRect.top() - client.top();
  // Source mode copies the picture's pixels unchanged, without blending them with the background.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPoint(std::max(-dx, 0), std::max(-dy, 0)), m_state.g_scaledImage,
                    QRect(QPoint(std::max(dx, 0), std::max(dy, 0)), m_plotRect.size()));
  painter.end();
  m_state.g_capture = capture;
  return 1;
}

void CTransPaWin::Paste() {
  QImage pasted = CurviClipboard::TakeImage();
  if (pasted.isNull()) return;
  // The old picture is freed only after a new one was obtained; an empty clipboard keeps it.
  FreePicture();
  m_image = std::move(pasted);
  m_imageValid = true;
  m_state.g_extracted = false;  // a new picture has not been extracted yet
  // The window repaints only when FitToPicture reports success.
  if (FitToPicture()) update();
}

void CTransPaWin::CopyCapture() {
  m_state.g_capture = QImage();
  CapturePlotArea();
  if (m_state.g_capture.isNull()) {
    m_services.SystemMessage("No valid image to copy...");
    return;
  }
  CurviClipboard::PutImage(m_state.g_capture);
  // Once the capture is on the clipboard it is cleared again, leaving none in the shared state.
  m_state.g_capture = QImage();
}
