#pragma once
// Control 1000: shows the response graph drawn off-screen, copied in one piece.
#include <QWidget>

class CGraphPainter;
struct CGraphView;

class CGraphWindow : public QWidget {
  Q_OBJECT
 public:
  CGraphWindow(CGraphPainter& painter, const CGraphView& view, QWidget* parent = nullptr);
  bool Painted() const { return m_painted; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CGraphPainter& m_painter;
  const CGraphView& m_view;
  bool m_painted = false;
};
