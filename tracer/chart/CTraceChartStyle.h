#pragma once

#include <QColor>
#include <QFont>

// Colours and fonts of the tracer chart. The fonts are "Courier New" sized
// as a cell height and an average character width, falling back to its
// metric twin "Liberation Mono".
class CTraceChartStyle {
 public:
  static inline const QColor kBackground{255, 245, 220};
  static inline const QColor kOutline{128, 128, 128};
  static inline const QColor kAxis{0, 0, 0};
  static inline const QColor kMinorGrid{255, 160, 240};
  static inline const QColor kMajorGrid{240, 60, 240};
  static inline const QColor kCurve{0, 0, 240};
  static inline const QColor kTitle{100, 120, 255};

  virtual ~CTraceChartStyle() = default;

  // Font A: axis labels.
  static QFont LabelFont();
  // Font B: the chart title.
  static QFont TitleFont();
  // Font C: the main window's hint line.
  static QFont HintFont();

  // A fixed-pitch font whose cell (ascent + descent) is cellHeight pixels and
  // whose characters advance averageWidth pixels; weight as 100..900.
  static QFont MakeFont(int cellHeight, int averageWidth, int weight);
};
