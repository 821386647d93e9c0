/*
 * Turns each tick's peak value into a segment number on a log scale, smooths it and paints the
 * segments into an off-screen image that paintEvent copies to the widget. The first draw after
 * SetupLevelMeter builds the colour map through LayoutLevelMeter; per segment, m_segmentShown
 * keeps the colour last drawn and m_segmentToDraw the entry to paint, where kUnchanged is skipped.
 */
#include "app/LevelMeter.h"

#include "graph/CGraphPalette.h"

#include <QPainter>
#include <chrono>
#include <cmath>

namespace {
// Palette indices of the meter.
constexpr int32_t kIdleOpen = 2;
constexpr int32_t kLitRed = 4;
constexpr int32_t kLitGreen = 5;
constexpr int32_t kIdleClosed = 7;
constexpr int32_t kLitYellow = 8;
constexpr int32_t kPeakYellow = 9;
constexpr int32_t kIdleMeasuring = 12;
constexpr int32_t kPeakRed = 14;
constexpr int32_t kPeakGreen = 15;
constexpr int32_t kOutline = 16;

// Segments 1 to 28 are green, 29 and 30 yellow and 31 red; segment 0 is never painted.
constexpr int32_t kFirstYellow = 29;
constexpr int32_t kTopSegment = 31;
// Matches no colour entry, so after a reset no shown colour equals a new one.
constexpr int32_t kNeverShown = 4095;
constexpr int32_t kStartTicks = 10;  // the bar rises a little when the meter starts
constexpr int32_t kStartRise = 20;
constexpr int32_t kBottomMargin = 5;
// Level = 4.725 * ln(v) - 18 segments: the largest int32 peak gives v = 32767 after the shift, ln
// about 10.40, so about 31.1, the top segment.
constexpr float kSegmentsPerLogUnit = 4.725f;
constexpr float kLevelOffset = 18.0f;
constexpr float kFallThreshold = 0.1f;
constexpr float kPeakFall = 0.1f;
constexpr uint32_t kPeakHoldMs = 500;
constexpr uint32_t kFullDrawMs = 500;
}  // namespace

LevelMeter::LevelMeter(const CGraphPalette& palette, QWidget* parent) : QFrame(parent), m_palette(palette) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // The image covers the whole control: nothing behind it is repainted.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

uint32_t LevelMeter::NowMs() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void LevelMeter::SetupLevelMeter() {
  const QRect r = geometry();
  const int32_t left = r.left();
  const int32_t e = left < 0 ? -left : 0;
  const int32_t right = r.left() + r.width();
  m_meterLevel = 0.0f;
  const int32_t h = r.height();
  // Width rounded up to a multiple of 32: a 200-pixel meter gives w = 224, s = 7 and a step of 8,
  // so segment i starts at 7 * (i - 1) and neighbours share a border pixel.
  const int32_t w = (right - 2 * e - left + 31) / 32 * 32;
  const int32_t s = w / 32;
  resize(w - e - 1, h);
  m_meterWidth = w;
  m_meterHeight = h;
  m_segmentCount = kSegments;
  m_segmentStep = s + 1;
  m_needsInit = true;
  m_image = QImage(size(), QImage::Format_RGB32);
  m_image.fill(palette().color(QPalette::Window));
}

QRect LevelMeter::SegmentRect(int32_t i) const {
  const int32_t s = m_segmentStep;
  // GDI rectangles leave out their right and bottom edges.
  return QRect((s - 1) * (i - 1), 0, s, m_meterHeight - kBottomMargin);
}

void LevelMeter::LayoutLevelMeter() {
  m_segmentColour[0] = kIdleOpen;
  for (int32_t i = 1; i < kFirstYellow; ++i)
    m_segmentColour[i] = kLitGreen;
  m_segmentColour[kFirstYellow] = m_segmentColour[kFirstYellow + 1] = kLitYellow;
  m_segmentColour[kTopSegment] = kLitRed;
  for (int32_t i = 1; i < kSegments; ++i)
    m_segmentToDraw[i] = kIdleClosed;
  PaintSegments();
  ResetLevelMeter();
}

void LevelMeter::ResetLevelMeter() {
  m_peakUntil = 0;
  m_peakLevel = 0.0f;
  if (m_segmentCount == 0) m_segmentCount = kSegments;
  for (int32_t i = 0; i < kSegments; ++i) {
    m_segmentShown[i] = kNeverShown;
    m_segmentToDraw[i] = m_segmentColour[0];
  }
  m_meterLevel = 0.0f;
  m_lastFullDraw = NowMs();
  m_meterTicks = 0;
  m_drawIncremental = false;
}

void LevelMeter::LevelMeterTick(int32_t peakLeft, int32_t peakRight) {
  // The right peak wins when larger; otherwise the left one counts only with the input open.
  int32_t v = peakRight > peakLeft ? peakRight : (m_inputOpen ? peakLeft : 0);
  v >>= 16;
  ++m_meterTicks;
  // For the first ten ticks the input is replaced by a ramp of 20, 40, ... 200, which reaches
  // about segment 7.
  if (m_meterTicks <= kStartTicks) v = kStartRise * m_meterTicks;
  float level = kSegmentsPerLogUnit * std::log(static_cast<float>(v)) - kLevelOffset;
  if (!(level >= 0.0f)) level = 0.0f;  // also log(0) = -inf
  float& m = m_meterLevel;
  // A change above 0.1 segment rises at once or falls one segment, and the next line stops a fall
  // below the input: from 10 with input 8.5 the level goes to 9, then 8, raised back to 8.5.
  if (std::fabs(level - m) > kFallThreshold) m = m < level ? level : m - 1.0f;
  if (level > m) m = level;
  DrawLevelMeter(static_cast<int32_t>(m));
}

void LevelMeter::DrawLevelMeter(int32_t n) {
  if (m_drawing) return;
  m_drawing = true;
  if (m_needsInit) {
    LayoutLevelMeter();
    m_needsInit = false;
  }
  if (n < 0) n = static_cast<int32_t>(m_meterLevel);
  if (n >= m_segmentCount) n = m_segmentCount - 1;
  const uint32_t now = NowMs();
  if (now - m_lastFullDraw > kFullDrawMs) {
    m_drawIncremental = false;
    m_lastFullDraw = now;
  }
  int32_t idle = m_inputOpen ? m_segmentColour[0] : kIdleClosed;
  if (m_measuring) idle = kIdleMeasuring;
  // With the input closed, each draw resets the meter, clearing the peak and forcing a full
  // redraw.
  if (idle == kIdleClosed) ResetLevelMeter();

  for (int32_t i = 1; i < kSegments; ++i) {
    const int32_t colour = i <= n ? m_segmentColour[i] : idle;
    m_segmentToDraw[i] = (m_drawIncremental && m_segmentShown[i] == colour) ? kUnchanged : colour;
    m_segmentShown[i] = colour;
  }
  m_drawIncremental = true;

  if (m_peakLevel < static_cast<float>(n)) {
    m_peakLevel = static_cast<float>(n);
    m_peakUntil = now + kPeakHoldMs;
  }
  // The unsigned difference cast to signed stays right when the millisecond counter wraps; after
  // the hold, the peak falls 0.1 segment per draw.
  if (static_cast<int32_t>(now - m_peakUntil) > 0) m_peakLevel = std::max(0.0f, m_peakLevel - kPeakFall);
  const auto p = static_cast<int32_t>(std::floor(m_peakLevel + 0.5f));
  if (p > 0) {
    const int32_t c = p < kFirstYellow ? kPeakGreen : (p < kTopSegment ? kPeakYellow : kPeakRed);
    // A negative entry is a peak marker; storing it as shown means the next draw's comparison
    // fails and repaints that segment.
    m_segmentToDraw[p] = m_segmentShown[p] = -c;
  }
  if (m_clipLatched) m_segmentToDraw[kTopSegment] = m_segmentShown[kTopSegment] = -kPeakRed;
  PaintSegments();
  m_drawing = false;
}

void LevelMeter::PaintSegments() {
  if (m_image.isNull()) return;
  m_meterHeight = height();
  QPainter painter(&m_image);
  for (int32_t i = 1; i < m_segmentCount; ++i) {
    const int32_t entry = m_segmentToDraw[i];
    if (entry == kUnchanged) continue;
    const QRect r = SegmentRect(i);
    const int32_t brush = entry < 0 ? -entry : entry;
    painter.fillRect(r, m_palette.Brush(brush));
    painter.setPen(entry < 0 ? QPen(Qt::white) : m_palette.Pen(kOutline));
    painter.drawRect(r.adjusted(0, 0, -1, -1));
  }
  // Inside paintEvent the image is already being shown, so no further update is requested.
  if (!m_painting) update();
}

QColor LevelMeter::SegmentPixel(int32_t i) const {
  const QRect r = SegmentRect(i);
  return m_image.pixelColor(r.center());
}

void LevelMeter::paintEvent(QPaintEvent*) {
  // A paint (first show, restore) draws the current level into the image first.
  m_painting = true;
  DrawLevelMeter(-1);
  m_painting = false;
  QPainter painter(this);
  painter.drawImage(0, 0, m_image);
}
