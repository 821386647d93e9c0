#pragma once
// Control 1001 of the microphone dialog: the selected microphone's response
// from 20 Hz to 20 kHz between -30 and +20 dB, drawn off-screen and copied whole.
#include <QImage>
#include <QWidget>

#include <cstdint>

class CGraphCanvas;
class CGraphPalette;

class MicrophonePreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr int32_t kPlotWidth = 750;   // W
  static constexpr int32_t kPlotHeight = 250;  // P
  static constexpr int32_t kCurvePoints = 1002;
  static constexpr double kBottomDb = -30.0;
  static constexpr double kTopDb = 20.0;
  // The picture's own size; the widget shows it scaled when resized.
  static constexpr int kImageWidth = 810;
  static constexpr int kImageHeight = 306;

  MicrophonePreview(const CGraphPalette& palette, QWidget* parent);

  static int32_t LevelToPreviewY(double level);
  // Turns a curve at 1000 frequencies into one row per plot column; returns the
  // number of columns above the preview's bottom.
  int32_t SetCurve(const double* curve);
  void ClearCurve();
  // Whether the rows make a drawable curve (all in range, at least 10 above 0).
  bool CurveValid() const;
  void SetShowCurve(bool show) { m_showCurve = show; }
  const QImage& Image() const { return m_image; }
  int32_t Row(int32_t column) const { return m_previewRows[column]; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // The rows were found invalid at a paint: the selection must be cleared.
  void CurveRejected();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Render();
  void DrawFrame(CGraphCanvas& canvas);
  void DrawCurve(CGraphCanvas& canvas);
  int X(double f) const;
  int Y(int v) const { return m_height - v; }

  const CGraphPalette& m_palette;
  QImage m_image;
  int m_height = 0;
  bool m_showCurve = false;
  int32_t m_previewRows[kCurvePoints];
};
