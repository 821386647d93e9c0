// The graph outputs drawn with Qt on the off-screen platform.
#include "cli/phonometrica/CGraphOutput.h"
#include "common/picture/OffscreenApplication.h"

#include "common/CPrompt.h"
#include "common/CUtil.h"
#include "common/picture/CFileReplace.h"
#include "curve/ResponseCurve.h"
#include "graph/CGraphExport.h"
#include "graph/CGraphPainter.h"
#include "graph/CGraphView.h"
#include "graph/CPdfPrintSetup.h"
#include "graph/CPrinter.h"

#include <QGuiApplication>

#include <cmath>
#include <memory>

namespace {

// Reports the prompt's messages (there is no one to click OK) on the error text.
class CConsolePrompt : public CPrompt {
 public:
  explicit CConsolePrompt(std::string& sink) : m_sink(sink) {}
  void Message(const char* text, const char*, uint32_t) override { m_sink = text; }
  Answer Question(const char*, const char*) override { return Answer::No; }

 private:
  std::string& m_sink;
};

}  // namespace

// The page goes to a new, uniquely named file beside the target, which replaces an
// older PDF only once the job has ended well.
bool CGraphOutput::PrintToPdf(const CGraphPainter& painter, const std::string& title, CPrompt& prompt) {
  CFileReplace file(m_request.m_pdf);
  if (!file.Open()) {
    return Fail(file.Error());
  }
  m_error.clear();
  CPdfPrintSetup setup(file.ReleaseToName());
  CPrinter().PrintGraph(painter, title, setup, &prompt, m_request.m_cursor > 0);
  if (!m_error.empty()) {
    return false;
  }
  return file.Commit() || Fail(file.Error());
}

bool CGraphOutput::Write(const ResponseCurve& shown, double fMin, double fMax, const std::string& recording,
                         const std::string& title) {
  if (!Wanted()) {
    return true;
  }
  // The points as shown, smoothed here as the window smooths them.
  auto graph = std::make_unique<ResponseCurve>();
  const int32_t count = shown.PointCount();
  for (int32_t k = 0; k < count; ++k) {
    graph->AddPoint(shown.Level(k));
  }
  if (m_request.m_smooth) {
    graph->Smooth();
  }

  const std::unique_ptr<QGuiApplication> application = MakeOffscreenApplication();
  CGraphView view;
  view.m_measuredFMin = fMin;
  view.m_measuredFMax = fMax;
  view.m_fMin = m_request.m_displayFMin > 0 ? m_request.m_displayFMin : fMin;
  view.m_fMax = m_request.m_displayFMax > 0 ? m_request.m_displayFMax : fMax;
  view.m_showSmoothed = m_request.m_smooth;
  view.m_graphCaption = Caption(recording);
  CGraphPainter painter(*graph);
  painter.Plot().m_cursorColumn = m_request.m_cursor;
  if (!painter.Paint(view)) {
    return Fail("cannot draw the graph");
  }
  CConsolePrompt prompt(m_error);
  const std::string& picture = m_request.m_picture;
  std::string error;
  if (!picture.empty() && !CGraphExport::SaveGraphImage(painter, picture, &prompt, m_request.m_cursor > 0, &error)) {
    return Fail("Cannot save the file to disk... (" + (error.empty() ? picture : error) + ")");
  }
  if (!m_request.m_pdf.empty() && !PrintToPdf(painter, title, prompt)) {
    return false;
  }
  return true;
}
