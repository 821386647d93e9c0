#pragma once
// Shared pieces of the graph drawing tests: the Qt application the fonts need,
// curves to draw, pixel helpers and a prompt that records its messages.

#include "common/CPrompt.h"
#include "curve/ResponseCurve.h"
#include "graph/CGraphView.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QRect>

#include <string>
#include <vector>

namespace graphtest {

constexpr int kHeight = 455;
constexpr int kWidth = 1065;

inline void EnsureApp() {
  static int argc = 1;
  static char name[] = "graph-tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
}

struct AppGuard {
  AppGuard() { EnsureApp(); }
};

// Device row of a height v counted upward from the bottom edge.
constexpr int Row(int v) { return kHeight - v; }

inline QColor At(const QImage& image, int x, int v) { return image.pixelColor(x, Row(v)); }

inline void FillCurve(ResponseCurve& graph, double level, int count = ResponseCurve::kMaxPoints) {
  graph.ResetCurve();
  for (int i = 0; i < count; ++i)
    graph.AddPoint(level);
}

inline CGraphView FullRange() { return CGraphView{}; }

// Bounding box of the pixels of one colour inside an area; empty when none.
inline QRect InkBox(const QImage& image, const QRect& area, const QColor& colour) {
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixelColor(x, y) == colour) box |= QRect(x, y, 1, 1);
  return box;
}

inline int CountColour(const QImage& image, const QColor& colour) {
  return InkBox(image, image.rect(), colour).isEmpty() ? 0 : [&] {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        count += image.pixelColor(x, y) == colour;
    return count;
  }();
}

class RecordingPrompt : public CPrompt {
 public:
  void Message(const char* text, const char*, uint32_t) override { m_messages.emplace_back(text); }
  Answer Question(const char*, const char*) override { return Answer::No; }
  std::vector<std::string> m_messages;
};

}  // namespace graphtest
