#include "analysis/CResponsePlot.h"
#include "common/picture/OffscreenApplication.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "analysis/CResponseBuilder.h"
#include "common/picture/CPictureWriter.h"

namespace {

constexpr int kLeft = 70;
constexpr int kRight = 70;
constexpr int kTop = 40;
constexpr int kBottom = 50;
constexpr double kLevelSpanDb = 50.0;  // the level axis shows this much below its top
constexpr double kLevelStepDb = 5.0;

struct CAxes {
  double m_fMin, m_fMax, m_dbTop;
  QRectF m_area;
  double X(double f) const { return m_area.left() + m_area.width() * std::log(f / m_fMin) / std::log(m_fMax / m_fMin); }
  double YLevel(double db) const { return m_area.top() + m_area.height() * (m_dbTop - db) / kLevelSpanDb; }
  double YPhase(double deg) const { return m_area.top() + m_area.height() * (180.0 - deg) / 360.0; }
};

void DrawGrid(QPainter& p, const CAxes& a) {
  p.setPen(QPen(QColor(220, 220, 220), 1));
  for (double decade = std::pow(10.0, std::floor(std::log10(a.m_fMin))); decade < a.m_fMax; decade *= 10) {
    for (int m = 1; m < 10; ++m) {
      const double f = decade * m;
      if (f < a.m_fMin || f > a.m_fMax) continue;
      const double x = a.X(f);
      p.drawLine(QPointF(x, a.m_area.top()), QPointF(x, a.m_area.bottom()));
      if (m == 1 || m == 2 || m == 5) {
        p.setPen(Qt::black);
        const QString label = f >= 1000 ? QString::number(f / 1000) + "k" : QString::number(f);
        p.drawText(QRectF(x - 30, a.m_area.bottom() + 4, 60, 18), Qt::AlignCenter, label);
        p.setPen(QPen(QColor(220, 220, 220), 1));
      }
    }
  }
  for (double db = a.m_dbTop; db >= a.m_dbTop - kLevelSpanDb - 1e-9; db -= kLevelStepDb) {
    const double y = a.YLevel(db);
    p.drawLine(QPointF(a.m_area.left(), y), QPointF(a.m_area.right(), y));
    p.setPen(QColor(0, 70, 160));
    p.drawText(QRectF(0, y - 9, kLeft - 6, 18), Qt::AlignRight | Qt::AlignVCenter, QString::number(db) + " dB");
    p.setPen(QPen(QColor(220, 220, 220), 1));
  }
  p.setPen(QColor(170, 60, 0));
  for (int deg = -180; deg <= 180; deg += 90) {
    p.drawText(QRectF(a.m_area.right() + 6, a.YPhase(deg) - 9, kRight - 6, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QString::number(deg) + QChar(0x00B0));
  }
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  p.drawRect(a.m_area);
}

}  // namespace

bool CResponsePlot::Save(const CResponse& r, const std::string& title, const std::string& path, std::string& error) {
  if (r.m_frequency.size() < 2) {
    error = "no response to draw";
    return false;
  }
  const std::unique_ptr<QGuiApplication> application = MakeOffscreenApplication();
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double top = *std::max_element(r.m_levelDb.begin(), r.m_levelDb.end());
    CAxes a{r.m_frequency.front(), r.m_frequency.back(), kLevelStepDb * std::ceil(top / kLevelStepDb + 0.5),
            QRectF(kLeft, kTop, kWidth - kLeft - kRight, kHeight - kTop - kBottom)};
    DrawGrid(p, a);
    p.setClipRect(a.m_area);
    QPainterPath level;
    for (size_t i = 0; i < r.m_frequency.size(); ++i) {
      const QPointF point(a.X(r.m_frequency[i]), a.YLevel(r.m_levelDb[i]));
      if (i == 0)
        level.moveTo(point);
      else
        level.lineTo(point);
    }
    p.setPen(QPen(QColor(0, 70, 160), 2));
    p.drawPath(level);
    // The phase is drawn wrapped into -180..180, broken where it wraps.
    p.setPen(QPen(QColor(170, 60, 0), 1));
    for (size_t i = 1; i < r.m_frequency.size(); ++i) {
      const double d0 = std::remainder(r.m_phaseDeg[i - 1], 360.0);
      const double d1 = std::remainder(r.m_phaseDeg[i], 360.0);
      if (std::abs(d1 - d0) > 180.0) continue;
      p.drawLine(QPointF(a.X(r.m_frequency[i - 1]), a.YPhase(d0)), QPointF(a.X(r.m_frequency[i]), a.YPhase(d1)));
    }
    p.setClipping(false);
    p.setPen(Qt::black);
    p.drawText(QRectF(kLeft, 8, kWidth - kLeft - kRight, 24), Qt::AlignCenter, QString::fromStdString(title));
    p.drawText(QRectF(kLeft, kHeight - 24, kWidth - kLeft - kRight, 20), Qt::AlignCenter, "Hz");
  }
  if (CPictureWriter::SaveByExtension(image, path) != CPictureWriter::Result::Saved) {
    error = "cannot write the picture " + path;
    return false;
  }
  return true;
}
