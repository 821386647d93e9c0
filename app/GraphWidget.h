#pragma once
// Shows the response graph drawn off-screen at its base size: copied pixel for
// pixel when the widget has that size, scaled down or up (aspect kept, centred)
// when the window was resized. The mouse positions the window reads are mapped
// back to the base image's pixels.
#include <QWidget>

class CGraphPainter;
struct CGraphView;

class GraphWidget : public QWidget {
  Q_OBJECT
 public:
  GraphWidget(CGraphPainter& painter, const CGraphView& view, QWidget* parent = nullptr);
  bool Painted() const { return m_painted; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // Where the base image lies inside the widget.
  QRect ImageRect() const;
  // A point of the widget in the base image's pixels (possibly outside it).
  QPoint ToImage(const QPoint& widgetPoint) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CGraphPainter& m_painter;
  const CGraphView& m_view;
  bool m_painted = false;
};
