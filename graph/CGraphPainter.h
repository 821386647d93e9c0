#pragma once

#include "graph/CGraphPalette.h"
#include "graph/CGraphPlot.h"
#include "graph/CGraphView.h"

#include <QImage>
#include <QSize>

#include <vector>

class CGraphCanvas;
class ResponseCurve;
struct CGraphView;

// Draws the response graph of a ResponseCurve into an off-screen RGB32 image of the
// graph window's size; the window, the picture export and the printing all take
// that image, so each shows exactly the same pixels. The layout is fixed in
// pixels: a plot area of 1000 x 405 whose lower-left corner lies 33 pixels from the
// left and 22 pixels above the bottom.
class CGraphPainter {
 public:
  static constexpr int kWindowWidth = 1065;
  static constexpr int kWindowHeight = 455;
  // Plot area: lower-left corner 33 pixels from the left and 22 above the bottom.
  static constexpr int kPlotLeft = 33;
  static constexpr int kAxisV = 22;
  static constexpr int kPlotColumns = 1000;
  static constexpr int kPlotRows = 405;

  explicit CGraphPainter(ResponseCurve& graph);

  // Renders frame, curve, cursor read-out and caption. The image is made at the
  // first paint with that paint's client size and kept from then on.
  bool Paint(const CGraphView& view, QSize clientSize = QSize(kWindowWidth, kWindowHeight));

  // The off-screen image; null before the first paint.
  const QImage& Image() const { return m_image; }
  // The off-screen image as last painted, with the cursor read-out only when
  // withCursor; a null image before the first paint.
  QImage CaptureBitmap(bool withCursor = false) const;
  // The last painted graph drawn again on painter, in the same layout (one unit
  // per screen pixel: the painter's transform scales it, e.g. to a printer).
  void DrawAgain(QPainter& painter, bool withCursor) const;
  bool CursorShown() const;

  const CGraphPalette& Palette() const { return m_palette; }
  // The layout and read-out cursor; the cursor column is the caller's to set.
  CGraphPlot& Plot() { return m_plot; }
  const CGraphPlot& Plot() const { return m_plot; }

 private:
  struct Scale;

  bool Draw(QPainter& painter, const CGraphView& view, QSize size);

  void DrawFrame(CGraphCanvas& canvas, const CGraphView& view);
  void DrawFrequencyAxis(CGraphCanvas& canvas, const Scale& scale);
  struct FrequencyLabel;
  // The decades' labels, then every other one with room beside those already drawn.
  void DrawFrequencyLabels(CGraphCanvas& canvas, const std::vector<FrequencyLabel>& labels);
  void DrawLevelAxis(CGraphCanvas& canvas);
  void DrawLevelLabels(CGraphCanvas& canvas);
  void DrawCurve(CGraphCanvas& canvas, const CGraphView& view);
  bool DrawCursorLines(CGraphCanvas& canvas, const CGraphView& view, const double* src);
  void DrawCursorText(CGraphCanvas& canvas);
  void DrawCaption(CGraphCanvas& canvas, const CGraphView& view);
  void HorizontalLine(CGraphCanvas& canvas, int x0, int x1, int v);
  void VerticalLine(CGraphCanvas& canvas, int x, int v0, int v1);
  int Row(int v) const { return m_height - v; }

  ResponseCurve& m_graph;
  CGraphPalette m_palette;
  CGraphPlot m_plot;
  QImage m_image;
  CGraphView m_view;  // of the last paint
  int m_width = 0;
  int m_height = 0;
};
