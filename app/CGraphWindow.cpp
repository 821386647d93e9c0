#include "app/CGraphWindow.h"

#include "graph/CGraphPainter.h"

#include <QPainter>

CGraphWindow::CGraphWindow(CGraphPainter& painter, const CGraphView& view, QWidget* parent)
    : QWidget(parent), m_painter(painter), m_view(view) {
  // The whole area is drawn every time: no background erase, no flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Mouse events belong to the main window, which tracks the cursor over the graph.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CGraphWindow::paintEvent(QPaintEvent*) {
  m_painter.Paint(m_view, size());
  m_painted = true;
  QPainter painter(this);
  painter.drawImage(0, 0, m_painter.Image());
}
