/*
 * Draws the chart widget by handing each call to the shared chart object held in the services.
 * Each paint first renders the chart off screen at the widget's current size, then copies that
 * image to the widget at its origin. The curve flag, bitmap copy, curve extraction and calibration
 * file reads and writes are passed straight to that chart object. Nothing is rendered until the
 * shared state says the main window is ready.
 */
#include "tracer/ui/ChartView.h"

#include "common/CPrompt.h"
#include "tracer/chart/CTraceChart.h"
#include "tracer/chart/TraceBitmapImage.h"
#include "tracer/ui/TracerState.h"
#include "tracer/ui/TracerWindow.h"

#include <QPainter>

ChartView::ChartView(TracerState& state, const TracerServices& services, QWidget* parent)
    : QWidget(parent), m_state(state), m_services(services) {
  // The chart covers the whole control; nothing needs erasing first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool ChartView::CurvePresent() const { return m_services.m_chart->m_curvePresent; }

void ChartView::SetCurvePresent(bool present) {
  m_services.m_chart->m_curvePresent = present;
  update();
}

void ChartView::Render() {
  // Painting can arrive before the main window has finished building, and the chart name comes
  // from that window, so rendering waits until both the ready flag and the pointer are set.
  if (!m_state.m_ready || m_state.m_mainWindow == nullptr) return;
  m_services.m_chart->PaintChart(width(), height(), m_state.m_mainWindow->ChartName());
}

QImage ChartView::CopyChartBitmap() const { return m_services.m_chart->CopyChartBitmap(width(), height()); }

void ChartView::paintEvent(QPaintEvent*) {
  Render();
  const QImage& chart = m_services.m_chart->OffscreenImage();
  // Nothing has been rendered yet, so there is nothing to copy; because of the opaque-paint
  // attribute, the area is left as it was.
  if (chart.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, chart);
}

bool ChartView::ExtractFrom(const QImage& capture) {
  // Our own copy, rows stored bottom row first, as the extraction reads it.
  return m_services.m_chart->ExtractCurve(TraceBitmapImage::ToTraceBitmap(capture));
}

bool ChartView::ReadCalibration(const std::string& path) {
  return m_services.m_chart->ReadCalibrationIntoChart(path.c_str());
}

bool ChartView::WriteCalibration(const std::string& path) {
  // Without a prompt this fails at once; otherwise any nonzero result from the chart counts as
  // success.
  return m_services.m_prompt != nullptr &&
         m_services.m_chart->WriteCalibrationFile(path.c_str(), *m_services.m_prompt) != 0;
}
