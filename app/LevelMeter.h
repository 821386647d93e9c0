#pragma once
// The input level meter of the main window: 31 coloured segments on a logarithmic
// scale of the engine's peak-hold values, a smoothed fall of at most one segment
// per tick, a peak marker held for half a second. Only segments whose colour
// changed are painted, except for a full redraw every 500 ms; the painted
// segments persist in an image the widget shows.
#include <QFrame>
#include <QImage>

#include <cstdint>

class CGraphPalette;

class LevelMeter : public QFrame {
  Q_OBJECT
 public:
  static constexpr int32_t kSegments = 32;
  static constexpr int32_t kUnchanged = 256;

  LevelMeter(const CGraphPalette& palette, QWidget* parent);

  // Input state the drawing reads; set by the main window before each use.
  void SetInputState(bool inputOpen, bool measuring) {
    m_inputOpen = inputOpen;
    m_measuring = measuring;
  }
  void RequestLayout() { m_needsInit = true; }
  // The clip indicator: the top segment stays red while latched (from the
  // first clipped sample of a measurement until the next start).
  void SetClipLatched(bool latched) { m_clipLatched = latched; }

  void SetupLevelMeter();
  void LayoutLevelMeter();
  void ResetLevelMeter();
  // One 30 ms tick from the two peak-hold values (the caller halves them afterwards).
  void LevelMeterTick(int32_t peakLeft, int32_t peakRight);
  void DrawLevelMeter(int32_t n);

  float Level() const { return m_meterLevel; }
  float PeakLevel() const { return m_peakLevel; }
  int32_t SegmentShown(int32_t i) const { return m_segmentShown[i]; }
  // Pixel colour in the middle of segment i as painted.
  QColor SegmentPixel(int32_t i) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static uint32_t NowMs();
  QRect SegmentRect(int32_t i) const;
  void PaintSegments();

  const CGraphPalette& m_palette;
  QImage m_image;
  bool m_inputOpen = false;
  bool m_measuring = false;
  bool m_clipLatched = false;
  bool m_needsInit = true;
  bool m_drawing = false;
  bool m_painting = false;
  int32_t m_meterWidth = 0;
  int32_t m_meterHeight = 0;
  int32_t m_segmentCount = kSegments;
  int32_t m_segmentStep = 0;
  int32_t m_segmentColour[kSegments] = {};
  int32_t m_segmentShown[kSegments] = {};
  int32_t m_segmentToDraw[kSegments] = {};
  float m_meterLevel = 0.0f;
  float m_peakLevel = 0.0f;
  uint32_t m_peakUntil = 0;
  uint32_t m_lastFullDraw = 0;
  bool m_drawIncremental = false;
  int32_t m_meterTicks = 0;
};
