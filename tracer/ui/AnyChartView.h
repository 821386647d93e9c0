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
  // Curves in picture coordinates, each with the colour it was traced by; each
  // is drawn in a colour of its own that stands out from the picture's.
  void SetCurves(const std::vector<TracedCurve>& curves, const std::vector<QColor>& colours,
                 const AxisCalibration& calibration);
  // A stroke the user is drawing (a stretch to erase or to retrace); empty for none.
  void SetStroke(const QPolygonF& stroke);
  // The colour a curve is drawn in over the picture.
  static QColor DrawnColour(const QColor& curveColour, std::size_t curve);

  QSize sizeHint() const override;

 signals:
  // A left click on the picture, in picture pixels (x right, y down); then
  // where the pointer goes with the button held, and where it is let go.
  void Clicked(QPointF picturePoint);
  void Dragged(QPointF picturePoint);
  void Released(QPointF picturePoint);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage m_picture;
  std::vector<Marker> m_markers;
  std::vector<QPolygonF> m_lines;  // one a traced stretch
  std::vector<QColor> m_lineColours;
  std::vector<bool> m_lineFilled;
  QPolygonF m_stroke;
  bool m_pressed = false;
};
