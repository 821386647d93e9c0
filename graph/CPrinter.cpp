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
const char* const kJobFailed = "Printing error occured. Unable to find printer.";
const char* const kMessageTitle = "Phonometrica";

void Tell(CPrompt* prompt, const char* text)
{
    if (prompt != nullptr)
        prompt->Message(text, kMessageTitle, CPrompt::kError);
}

} // namespace

QImage CPrinter::ComposePrintPicture(const CGraphPainter& graph, const std::string& title,
                                     CPrompt* prompt)
{
    const QImage& window = graph.Image();
    if (window.isNull())
        return {};
    const int width = window.width();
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
    painter.setBackgroundMode(Qt::TransparentMode);
    const CGraphPalette& palette = graph.Palette();
    CGraphCanvas canvas(painter);
    canvas.Rectangle(picture.rect(), CGraphPalette::Colour(CGraphPalette::kOutline),
                     palette.Brush(CGraphPalette::kBackground));
    painter.drawImage(0, kTitleBand, window);
    canvas.Text(width / 2, kTitleBaseline, QString::fromStdString(title),
                CGraphCanvas::Align::CentreBaseline, palette.CaptionFont(), Qt::black);
    return picture;
}

void CPrinter::PrintGraph(const CGraphPainter& graph, const std::string& title, CPrintSetup& setup,
                          CPrompt* prompt) const
{
    if (graph.Image().isNull())
        return;
    const QImage picture = ComposePrintPicture(graph, title, prompt);
    if (picture.isNull())
        return;

    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setFromTo(1, 1);
    printer.setDocName(QString::fromLatin1(kDocumentName));
    printer.setFullPage(true); // positions count from the page's corner
    if (!setup.Choose(printer))
        return;
    if (!printer.isValid()) {
        Tell(prompt, kNoPrinter);
        return;
    }
    const CPrintLayout layout = CPrintLayout::FromMetrics(printer.widthMM(), printer.heightMM(),
                                                          printer.logicalDpiX(), printer.logicalDpiY(),
                                                          picture.width(), picture.height());
    QPainter page;
    if (!page.begin(&printer)) {
        Tell(prompt, kJobFailed);
        return;
    }
    page.setRenderHint(QPainter::SmoothPixmapTransform, true);
    page.drawImage(QRect(CPrintLayout::kPictureLeft, CPrintLayout::kPictureTop, layout.m_printedWidth,
                         layout.m_printedHeight),
                   picture);
    CGraphCanvas canvas(page);
    canvas.Text(layout.m_printedWidth, layout.m_footerTop, QString::fromLatin1(kFooter),
                CGraphCanvas::Align::RightTop, graph.Palette().CaptionFont(),
                CGraphPalette::Colour(CGraphPalette::kCaption));
    page.end();
}
