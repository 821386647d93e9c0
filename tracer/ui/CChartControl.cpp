#include "tracer/ui/CChartControl.h"

#include "common/CPrompt.h"
#include "tracer/CTraceChart.h"
#include "tracer/ui/CCurviDlg.h"
#include "tracer/ui/CCurviState.h"

#include <QPainter>

CChartControl::CChartControl(CCurviState& state, const CCurviServices& services, QWidget* parent)
    : QWidget(parent), m_state(state), m_services(services) {
  // The chart covers the whole control; nothing needs erasing first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CChartControl::CurvePresent() const { return m_services.m_chart->m_curvePresent; }

void CChartControl::SetCurvePresent(bool present) {
  m_services.m_chart->m_curvePresent = present;
  update();
}

void CChartControl::Render() {
  if (!m_state.m_ready || m_state.m_mainWindow == nullptr) return;
  m_services.m_chart->PaintChart(m_image, width(), height(), m_state.m_mainWindow->ChartName());
}

QImage CChartControl::CopyChartBitmap() const { return m_services.m_chart->CopyChartBitmap(); }

void CChartControl::paintEvent(QPaintEvent*) {
  Render();
  if (m_image.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, m_image);
}

bool CChartControl::ExtractFrom(const QImage& capture) {
  // The extraction reads 32-bit words, rows stored bottom row first.
  const QImage source = capture.convertToFormat(QImage::Format_RGB32);
  CTraceBitmap bitmap;
  bitmap.m_width = source.width();
  bitmap.m_height = source.height();
  bitmap.m_bitsPerPixel = 32;
  bitmap.m_pixels.resize(static_cast<std::size_t>(source.width()) * source.height());
  for (int y = 0; y < source.height(); ++y) {
    const auto* line = reinterpret_cast<const std::uint32_t*>(source.constScanLine(y));
    std::copy(line, line + source.width(),
              bitmap.m_pixels.begin() + static_cast<std::ptrdiff_t>(source.height() - 1 - y) * source.width());
  }
  return m_services.m_chart->ExtractCurve(bitmap);
}

bool CChartControl::ReadCalibration(const std::string& path) {
  return m_services.m_chart->ReadCalibrationIntoChart(path.c_str());
}

bool CChartControl::WriteCalibration(const std::string& path) {
  return m_services.m_prompt != nullptr &&
         m_services.m_chart->WriteCalibrationFile(path.c_str(), *m_services.m_prompt) != 0;
}
