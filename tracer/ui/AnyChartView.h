#pragma once
// The picture of a chart of any layout, shown 1:1, with what the user has set
// on it drawn over: the clicked axis points, the traced curves (in a colour
// that stands out from each curve's own; filled stretches dashed).
#include "tracer/anychart/AxisMapping.h"
#include "tracer/anychart/ColourCurveTracer.h"

#include <QImage>
#include <QWidget>
#include <vector>

class AnyChartView : public QWidget {
  Q_OBJECT
 public:
  struct Marker {
    AxisPoint m_point;
    QString m_label;
  };

  explicit AnyChartView(QWidget* parent = nullptr);

  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return m_picture; }
  void SetMarkers(const std::vector<Marker>& markers);
  // Curves in picture coordinates, each with the colour it was traced by.
  void SetCurves(const std::vector<TracedCurve>& curves, const std::vector<QColor>& colours,
                 const AxisCalibration& calibration);

  QSize sizeHint() const override;

 signals:
  // A left click on the picture, in picture pixels (x right, y down).
  void Clicked(QPointF picturePoint);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QImage m_picture;
  std::vector<Marker> m_markers;
  std::vector<QPolygonF> m_lines;  // one a traced stretch
  std::vector<QColor> m_lineColours;
  std::vector<bool> m_lineFilled;
};
