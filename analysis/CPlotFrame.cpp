/*
 * Maps frequencies onto a plot area on a logarithmic axis and draws its grid, value lines, frame
 * and titles with a QPainter. The two-argument constructor fits the area inside the fixed picture
 * size, leaving the margins for labels and titles.
 */
#include "analysis/CPlotFrame.h"

#include <QPainter>

#include <cmath>

CPlotFrame::CPlotFrame(double fMin, double fMax)
    : CPlotFrame(fMin, fMax, QRectF(kLeft, kTop, kWidth - kLeft - kRight, kHeight - kTop - kBottom)) {}

double CPlotFrame::X(double f) const {
  // fMin lands on the left edge and fMax on the right; with 10 Hz to 10 kHz, 100 Hz lies a third
  // of the way across. Both must be positive and unequal.
  return m_area.left() + m_area.width() * std::log(f / m_fMin) / std::log(m_fMax / m_fMin);
}

void CPlotFrame::DrawFrequencyGrid(QPainter& p) const {
  p.setPen(QPen(QColor(220, 220, 220), 1));
  // Starting at the decade at or below fMin, lines at 1 to 9 times each decade are drawn only
  // inside the range. Labels go at 1, 2 and 5, with k above 1000, so 2000 reads 2k.
  for (double decade = std::pow(10.0, std::floor(std::log10(m_fMin))); decade < m_fMax; decade *= 10) {
    for (int m = 1; m < 10; ++m) {
      const double f = decade * m;
      if (f < m_fMin || f > m_fMax) continue;
      const double x = X(f);
      p.drawLine(QPointF(x, m_area.top()), QPointF(x, m_area.bottom()));
      if (m == 1 || m == 2 || m == 5) {
        p.setPen(Qt::black);
        const QString label = f >= 1000 ? QString::number(f / 1000) + "k" : QString::number(f);
        p.drawText(QRectF(x - 30, m_area.bottom() + 4, 60, 18), Qt::AlignCenter, label);
        p.setPen(QPen(QColor(220, 220, 220), 1));
      }
    }
  }
}

void CPlotFrame::DrawValueGrid(QPainter& p, double top, double bottom, double step, const char* unit,
                               const QColor& colour, const std::function<double(double)>& y) const {
  // The small tolerance keeps the bottom line despite rounding in the repeated subtraction; step
  // must be above zero. The first line uses whatever pen the caller left, and the pen ends at the
  // grid grey.
  for (double v = top; v >= bottom - 1e-9; v -= step) {
    const double at = y(v);
    p.drawLine(QPointF(m_area.left(), at), QPointF(m_area.right(), at));
    p.setPen(colour);
    p.drawText(QRectF(0, at - 9, kLeft - 6, 18), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(v) + " " + QString::fromUtf8(unit));
    p.setPen(QPen(QColor(220, 220, 220), 1));
  }
}

void CPlotFrame::DrawBox(QPainter& p) const {
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  p.drawRect(m_area);
}

void CPlotFrame::DrawTitles(QPainter& p, const std::string& title, const char* xName) const {
  // Clipping is turned off so the text in the margins shows even when the caller clipped to the
  // area.
  p.setClipping(false);
  p.setPen(Qt::black);
  p.drawText(QRectF(kLeft, 8, kWidth - kLeft - kRight, 24), Qt::AlignCenter, QString::fromStdString(title));
  p.drawText(QRectF(kLeft, kHeight - 24, kWidth - kLeft - kRight, 20), Qt::AlignCenter, xName);
}
