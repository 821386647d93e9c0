#include "app/GraphWidget.h"

#include "graph/CGraphPainter.h"

#include <QPainter>

#include <cmath>

namespace {
const QSize kBaseSize(CGraphPainter::kWindowWidth, CGraphPainter::kWindowHeight);
constexpr int kMinimumWidth = 400;  // the axis labels stay readable
}  // namespace

GraphWidget::GraphWidget(CGraphPainter& painter, const CGraphView& view, QWidget* parent)
    : QWidget(parent), m_painter(painter), m_view(view) {
  // The whole area is drawn every time: no background erase, no flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Mouse events belong to the main window, which tracks the cursor over the graph.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize GraphWidget::sizeHint() const { return kBaseSize; }

QSize GraphWidget::minimumSizeHint() const {
  // Rounded up, so that the picture shown at this height is kMinimumWidth wide.
  return QSize(kMinimumWidth, (kMinimumWidth * kBaseSize.height() + kBaseSize.width() - 1) / kBaseSize.width());
}

QRect GraphWidget::ImageRect() const {
  if (size() == kBaseSize) return QRect(QPoint(0, 0), kBaseSize);
  const QSize shown = kBaseSize.scaled(size(), Qt::KeepAspectRatio);
  return QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

QPoint GraphWidget::ToImage(const QPoint& widgetPoint) const {
  const QRect r = ImageRect();
  if (r.width() <= 0 || r.height() <= 0) return QPoint(-1, -1);
  const double sx = static_cast<double>(kBaseSize.width()) / r.width();
  const double sy = static_cast<double>(kBaseSize.height()) / r.height();
  return QPoint(static_cast<int>(std::floor((widgetPoint.x() - r.left()) * sx)),
                static_cast<int>(std::floor((widgetPoint.y() - r.top()) * sy)));
}

void GraphWidget::paintEvent(QPaintEvent*) {
  // Always drawn at the base size, so the picture, the print and the screen
  // share the same pixels whatever the window's size.
  m_painter.Paint(m_view, kBaseSize);
  m_painted = true;
  QPainter painter(this);
  const QRect target = ImageRect();
  if (target.size() == kBaseSize) {
    painter.drawImage(target.topLeft(), m_painter.Image());
    if (target.size() == size()) return;
  } else {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, m_painter.Image());
  }
  // The bands beside the scaled graph in the window's own colour.
  const QColor band = palette().color(QPalette::Window);
  painter.fillRect(QRect(0, 0, width(), target.top()), band);
  painter.fillRect(QRect(0, target.bottom() + 1, width(), height() - target.bottom() - 1), band);
  painter.fillRect(QRect(0, target.top(), target.left(), target.height()), band);
  painter.fillRect(QRect(target.right() + 1, target.top(), width() - target.right() - 1, target.height()), band);
}
