#pragma once

#include <QImage>

#include <string>

class CGraphPainter;
class CPrintSetup;
class CPrompt;

// "Print": the graph on one landscape page, under a title band, scaled to the page
// width, with a footer line. Holds no data.
class CPrinter {
 public:
  static constexpr int kTitleBand = 40;
  static constexpr int kTitleBaseline = 26;

  // Nothing happens when the graph was never painted or the dialog is cancelled;
  // failures are told through prompt. The cursor read-out is printed only withCursor.
  void PrintGraph(const CGraphPainter& graph, const std::string& title, CPrintSetup& setup, CPrompt* prompt = nullptr,
                  bool withCursor = false) const;

  // The picture that is printed: the graph under a title band. A null image (and a
  // message through prompt) when it cannot be made.
  static QImage ComposePrintPicture(const CGraphPainter& graph, const std::string& title, CPrompt* prompt = nullptr);
};
