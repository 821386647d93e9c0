/*
 * Shows a chart picture at its pixel size and paints the traced curves, the stroke being drawn and
 * the labelled axis markers over it. It also reports left-button presses, drags and releases in
 * picture pixels. SetPicture clears the markers and lines, so markers and curves must be set again
 * after it. SetCurves maps each curve's axis positions back to picture points through AxisMapping
 * and splits each curve into polylines of found and of filled samples. paintEvent draws the lines
 * first, then the stroke, then the markers.
 */
#include "tracer/ui/AnyChartView.h"

#include <QMouseEvent>

#include <QPainter>
#include <iterator>

namespace {
constexpr int kMarkerReach = 7;
const QColor kMarkerColour(230, 0, 120);

const QColor kStrokeColour(255, 0, 200);
constexpr double kCurvePen = 2.0;
// For curves of no clear hue (black, greys): colours that stand out from them
// and from each other.
const QColor kForGreys[] = {QColor(255, 0, 200), QColor(0, 200, 255), QColor(255, 140, 0), QColor(0, 210, 0)};
constexpr int kGreySaturation = 60;
constexpr int kHalfTurn = 180;
constexpr int kFullTurn = 360;
}  // namespace

QColor AnyChartView::DrawnColour(const QColor& curveColour, std::size_t curve) {
  // A saturation under 60 (of 255) counts as grey, and such curves take the fixed colours in turn:
  // curve 5 gets kForGreys[1].
  if (curveColour.hsvSaturation() < kGreySaturation) return kForGreys[curve % std::size(kForGreys)];
  // The opposite hue, at full strength, shifted a little for each curve so that
  // curves of close colours are drawn apart.
  const int hue = (curveColour.hsvHue() + kHalfTurn + 25 * static_cast<int>(curve)) % kFullTurn;
  return QColor::fromHsv(hue, 255, curveColour.value() > 200 ? 160 : 255);
}

AnyChartView::AnyChartView(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::CrossCursor);
  setFocusPolicy(Qt::NoFocus);
}

void AnyChartView::SetPicture(const QImage& picture) {
  m_picture = picture;
  m_markers.clear();
  m_lines.clear();
  // A null picture shrinks the view to 0×0, and update() then paints the hint text.
  setFixedSize(m_picture.isNull() ? QSize(0, 0) : m_picture.size());
  update();
}

void AnyChartView::SetMarkers(const std::vector<Marker>& markers) {
  m_markers = markers;
  update();
}

void AnyChartView::SetCurves(const std::vector<TracedCurve>& curves, const std::vector<QColor>& colours,
                             const AxisCalibration& calibration) {
  m_lines.clear();
  m_lineColours.clear();
  m_lineFilled.clear();
  // Without a usable calibration no point can be placed, so the lines stay cleared and only a
  // repaint follows.
  if (!AxisMapping::Problem(calibration).empty()) return update();
  const AxisMapping mapping(calibration);
  // Curves that have no colour at the same index are not drawn.
  for (std::size_t k = 0; k < curves.size() && k < colours.size(); ++k) {
    const TracedCurve& curve = curves[k];
    // One polyline a stretch of found or of filled samples.
    for (std::size_t i = 0; i < curve.m_xPosition.size();) {
      const bool filled = curve.m_filled[i];
      QPolygonF line;
      std::size_t j = i;
      for (; j < curve.m_xPosition.size() && curve.m_filled[j] == filled; ++j) {
        const AxisMapping::Point p = mapping.PictureAt(curve.m_xPosition[j], curve.m_yPosition[j]);
        line << QPointF(p.m_x, p.m_y);
      }
      // Each stretch also takes the first sample of the next one, so found and filled polylines
      // meet without a gap. With samples 0–4 found and 5–9 filled, the polylines hold points 0–5
      // and 5–9.
      if (j < curve.m_xPosition.size()) {
        const AxisMapping::Point p = mapping.PictureAt(curve.m_xPosition[j], curve.m_yPosition[j]);
        line << QPointF(p.m_x, p.m_y);
      }
      m_lines.push_back(line);
      m_lineColours.push_back(DrawnColour(colours[k], k));
      m_lineFilled.push_back(filled);
      i = j;
    }
  }
  update();
}

QSize AnyChartView::sizeHint() const { return m_picture.isNull() ? QSize(400, 300) : m_picture.size(); }

void AnyChartView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (m_picture.isNull()) {
    painter.drawText(rect(), Qt::AlignCenter, "Open, paste or drop a chart picture");
    return;
  }
  painter.drawImage(0, 0, m_picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // Filled stretches dashed, over a light band that shows them from afar.
  for (std::size_t k = 0; k < m_lines.size(); ++k) {
    if (m_lineFilled[k]) {
      QColor band = m_lineColours[k];
      band.setAlpha(70);
      painter.setPen(QPen(band, 4 * kCurvePen, Qt::SolidLine, Qt::RoundCap));
      painter.drawPolyline(m_lines[k]);
    }
    painter.setPen(QPen(m_lineColours[k], kCurvePen, m_lineFilled[k] ? Qt::DashLine : Qt::SolidLine));
    painter.drawPolyline(m_lines[k]);
  }
  if (!m_stroke.isEmpty()) {
    painter.setPen(QPen(kStrokeColour, kCurvePen, Qt::DotLine));
    painter.drawPolyline(m_stroke);
  }
  painter.setPen(QPen(kMarkerColour, 1.5));
  for (const Marker& marker : m_markers) {
    const QPointF at(marker.m_point.m_x, marker.m_point.m_y);
    painter.drawLine(at - QPointF(kMarkerReach, 0), at + QPointF(kMarkerReach, 0));
    painter.drawLine(at - QPointF(0, kMarkerReach), at + QPointF(0, kMarkerReach));
    painter.drawText(at + QPointF(kMarkerReach, -kMarkerReach), marker.m_label);
  }
}

void AnyChartView::SetStroke(const QPolygonF& stroke) {
  m_stroke = stroke;
  update();
}

void AnyChartView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && !m_picture.isNull()) {
    m_pressed = true;
    emit Clicked(event->position() + QPointF(0.5, 0.5));  // the centre of the pixel clicked
  }
  QWidget::mousePressEvent(event);
}

void AnyChartView::mouseMoveEvent(QMouseEvent* event) {
  // During a move, event->button() reports no button, so m_pressed decides whether a drag is
  // reported.
  if (m_pressed) emit Dragged(event->position() + QPointF(0.5, 0.5));
  QWidget::mouseMoveEvent(event);
}

void AnyChartView::mouseReleaseEvent(QMouseEvent* event) {
  // Clearing m_pressed stops the moves that follow from sending Dragged.
  if (event->button() == Qt::LeftButton && m_pressed) {
    m_pressed = false;
    emit Released(event->position() + QPointF(0.5, 0.5));
  }
  QWidget::mouseReleaseEvent(event);
}
