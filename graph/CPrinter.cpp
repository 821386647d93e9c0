/*
 * Builds the print picture, a kTitleBand-pixel title band above the graph's last painted image,
 * and prints it on one landscape page. PrintGraph composes that picture only to check it can be
 * made and to size the layout. After the setup picks a printer, it redraws the band and graph at
 * printer resolution under the layout's scale, then adds the footer in unscaled dots. Each failure
 * is reported through the optional prompt and ends the job.
 */
#include "graph/CPrinter.h"

#include "common/CPrompt.h"
#include "graph/CGraphCanvas.h"
#include "graph/CGraphPainter.h"
#include "graph/CPrintLayout.h"
#include "graph/CPrintSetup.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

namespace {

const char* const kDocumentName = "Phonometrica";
const char* const kFooter = "Response curve created with Phonometrica";
const char* const kNoBitmap = "SYSTEM ERROR: Could not create bitmap";
const char* const kNoContext = "SYSTEM ERROR: Could not create Display Context";
const char* const kNoPrinter = "Could not find the printer. Check installed printers.";
const char* const kJobFailed = "Printing error occurred. Unable to find printer.";
const char* const kMessageTitle = "Phonometrica";

// A null prompt makes every failure silent.
void Tell(CPrompt* prompt, const char* text) {
  if (prompt != nullptr) prompt->Message(text, kMessageTitle, CPrompt::kError);
}

// The print picture's background, outline and title, in screen pixels.
void DrawTitleBand(QPainter& painter, const CGraphPainter& graph, const std::string& title, QSize size) {
  // Text is drawn without an opaque background behind it.
  painter.setBackgroundMode(Qt::TransparentMode);
  const CGraphPalette& palette = graph.Palette();
  CGraphCanvas canvas(painter);
  // Fills the whole picture, band included; the graph drawn next covers everything below the band.
  canvas.Rectangle(QRect(QPoint(0, 0), size), CGraphPalette::Colour(CGraphPalette::kOutline),
                   palette.Brush(CGraphPalette::kBackground));
  canvas.Text(size.width() / 2, CPrinter::kTitleBaseline, QString::fromStdString(title),
              CGraphCanvas::Align::CentreBaseline, palette.CaptionFont(), Qt::black);
}

}  // namespace

QImage CPrinter::ComposePrintPicture(const CGraphPainter& graph, const std::string& title, CPrompt* prompt) {
  const QImage& window = graph.Image();
  // A graph that was never painted gives a null image with no message.
  if (window.isNull()) return {};
  const int width = window.width();
  // Same width as the window and kTitleBand pixels taller; for example, a 1065 x 455 window gives
  // 1065 x 495.
  QImage picture(width, window.height() + kTitleBand, QImage::Format_RGB32);
  if (picture.isNull()) {
    Tell(prompt, kNoBitmap);
    return {};
  }
  QPainter painter(&picture);
  if (!painter.isActive()) {
    Tell(prompt, kNoContext);
    return {};
  }
  DrawTitleBand(painter, graph, title, picture.size());
  painter.drawImage(0, kTitleBand, window);
  return picture;
}

void CPrinter::PrintGraph(const CGraphPainter& graph, const std::string& title, CPrintSetup& setup, CPrompt* prompt,
                          bool withCursor) const {
  if (graph.Image().isNull()) return;
  const QImage picture = ComposePrintPicture(graph, title, prompt);
  if (picture.isNull()) return;

  // These are presets set before the setup chooses, and the setup may still change them.
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setFromTo(1, 1);
  printer.setDocName(QString::fromLatin1(kDocumentName));
  printer.setFullPage(true);  // positions count from the page's corner
  // Cancelling ends the job without a message.
  if (!setup.Choose(printer)) return;
  if (!printer.isValid()) {
    Tell(prompt, kNoPrinter);
    return;
  }
  // The page size in dots comes from its millimetres and logical dpi, and the picture's size
  // includes the title band.
  const CPrintLayout layout = CPrintLayout::FromMetrics(printer.widthMM(), printer.heightMM(), printer.logicalDpiX(),
                                                        printer.logicalDpiY(), picture.width(), picture.height());
  QPainter page;
  if (!page.begin(&printer)) {
    Tell(prompt, kJobFailed);
    return;
  }
  // The picture's layout drawn anew at the printer's resolution: sharp lines and
  // text, not the screen's pixels stretched.
  page.save();
  // Translating before scaling keeps the offset in dots while all later drawing is in picture
  // pixels. The clip, set after the scale, is in picture pixels too.
  page.translate(CPrintLayout::kPictureLeft, CPrintLayout::kPictureTop);
  page.scale(layout.m_scale, layout.m_scaleY);
  page.setClipRect(QRect(QPoint(0, 0), picture.size()));
  DrawTitleBand(page, graph, title, picture.size());
  page.translate(0, kTitleBand);
  graph.DrawAgain(page, withCursor);
  // Restoring drops the scale and the clip, so the footer is placed in page dots.
  page.restore();
  CGraphCanvas canvas(page);
  // The footer's right edge is at the printed width and its top at the footer position, both
  // measured from the page corner.
  canvas.Text(layout.m_printedWidth, layout.m_footerTop, QString::fromLatin1(kFooter), CGraphCanvas::Align::RightTop,
              graph.Palette().CaptionFont(), CGraphPalette::Colour(CGraphPalette::kCaption));
  page.end();
}
