/*
 * Paints the shared trace chart into a widget and passes extraction and calibration-file requests
 * through to it. Each paint first asks the chart to redraw itself at the control's current size
 * with the main window's chart name, then copies the chart's offscreen image onto the widget. The
 * chart is redrawn only once the shared state is marked ready and holds a main window.
 */
#include "tracer/ui/CChartControl.h"

#include "common/CPrompt.h"
#include "tracer/chart/CTraceChart.h"
#include "tracer/chart/TraceBitmapImage.h"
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
  // Before the main window is ready, nothing is redrawn and paintEvent shows whatever offscreen
  // image the chart already holds.
  if (!m_state.m_ready || m_state.m_mainWindow == nullptr) return;
  m_services.m_chart->PaintChart(width(), height(), m_state.m_mainWindow->ChartName());
}

QImage CChartControl::CopyChartBitmap() const { return m_services.m_chart->CopyChartBitmap(width(), height()); }

void CChartControl::paintEvent(QPaintEvent*) {
  Render();
  const QImage& chart = m_services.m_chart->OffscreenImage();
  // With no offscreen image yet, nothing is drawn over the opaque widget.
  if (chart.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, chart);
}

bool CChartControl::ExtractFrom(const QImage& capture) {
  // Our own copy, rows stored bottom row first, as the extraction reads it.
  return m_services.m_chart->ExtractCurve(TraceBitmapImage::ToTraceBitmap(capture));
}

bool CChartControl::ReadCalibration(const std::string& path) {
  return m_services.m_chart->ReadCalibrationIntoChart(path.c_str());
}

bool CChartControl::WriteCalibration(const std::string& path) {
  // A missing prompt service counts as failure without calling the writer, and a zero result from
  // the writer also means failure.
  return m_services.m_prompt != nullptr &&
         m_services.m_chart->WriteCalibrationFile(path.c_str(), *m_services.m_prompt) != 0;
}
