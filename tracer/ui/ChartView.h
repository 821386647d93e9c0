#pragma once
// Control 1002 of the main window: shows the tracer chart and carries the
// chart's operations the main window needs (extraction, calibration files).
#include <QImage>
#include <QWidget>
#include <string>

#include "tracer/ui/TracerServices.h"

struct TracerState;

class ChartView : public QWidget {
  Q_OBJECT
 public:
  // The 1000 x 250 plot area inside the control: left edge and height above
  // the control's bottom edge, in pixels.
  static constexpr int kPlotWidth = 1000;
  static constexpr int kPlotHeight = 250;

  ChartView(TracerState& state, const TracerServices& services, QWidget* parent);

  bool CurvePresent() const;
  void SetCurvePresent(bool present);

  // Draws the chart into its off-screen image now.
  void Render();
  // The chart as last drawn, of the control's size; null before the first drawing.
  QImage CopyChartBitmap() const;

  bool ExtractFrom(const QImage& capture);
  bool ReadCalibration(const std::string& path);
  bool WriteCalibration(const std::string& path);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TracerState& m_state;
  TracerServices m_services;
};
