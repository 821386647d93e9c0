#include "tracer/CCurveExtractor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
constexpr int kInk = 255;
constexpr int kBackground = 0;
// A row with more ink than this is a horizontal grid line.
constexpr int kLineRowInk = 800;
// More horizontal line groups than this are a grid and get cleared.
constexpr int kKeptLineGroups = 2;
constexpr int kMinColumnLimit = 20;
constexpr int kColumnLimitMargin = 10;
// floor(999 * log10(12.5) / log10(1000) + 0.5): the column of 250 Hz, which
// must be free of labels and other clutter.
constexpr int kClearColumn = 365;
constexpr int kMaxClearColumnInk = 40;
// Tracing scans rows 247 down to 4 for two inked rows on top of each other.
constexpr int kTraceTopRow = 247;
constexpr int kTraceBottomRow = 4;
// Statistics of the threshold come from the capture's interior only.
constexpr int kStatTopRow = 247;
constexpr int kStatBottomRow = 3;
constexpr int kStatLeftColumn = 65;
constexpr int kStatRightColumn = 935;
constexpr int kStatMinGrey = 6;
constexpr int kStatMaxGrey = 249;
// Gap repair, in work-array indices and rows.
constexpr int kTraceStartFirst = 21;
constexpr int kTraceStartLast = 269;
constexpr int kMinTraceRow = 4;
constexpr int kSettleSpan = 16;
constexpr int kJumpRows = 4;
constexpr int kSearchEnd = 1038;
constexpr int kBridgeEnd = 1039;
constexpr int kSlopeSpan = 10;
constexpr int kSolidRun = 5;
constexpr int kNoSolidStart = 1035;
constexpr int kLatestSolidStart = 500;
constexpr int kLeftExtensionEnd = 10;
constexpr int kLineRowReach = 2;

constexpr const double (&kKernelWeights)[kKernelTaps] = smoothing::kWeights;
constexpr int kKernelGroup = 5;
// The kernel's centre weight falls on work index c + 20: taps start at c + 13.
constexpr int kKernelOffset = kWorkMargin - kKernelTaps / 2;

bool IsDecadeLineColour(int red, int green, int blue) { return red > 220 && green < 170 && blue >= 221 && blue <= 249; }
}  // namespace

bool CCurveExtractor::ExtractCurve(const CTraceBitmap& capture, RowArray& rows) {
  if (!IsUsableCapture(capture)) return false;
  ComputeGreyPlane(capture);
  const int groups = FindHorizontalLines();
  ClearVerticalLines();
  if (groups > kKeptLineGroups) ClearHorizontalLines();
  if (!CheckColumnClear()) return false;
  TraceColumns(rows);
  m_hiddenColumns = 0;
  for (int c = 0; c < kTraceColumns; ++c) {
    m_found[c] = rows[c] > kMinTraceRow;
    m_hiddenColumns += m_found[c] ? 0 : 1;
  }
  std::fill(std::begin(m_work), std::end(m_work), 0);
  for (int c = 0; c < kTraceColumns; ++c)
    m_work[kWorkMargin + c] = rows[c];
  // The repair bridges hidden columns itself; where it leaves one off the curve
  // (at the bottom, on a ramp from it), the hidden columns are filled from
  // their neighbours first and the repair is done again.
  int traced[kWorkSize];
  std::copy(std::begin(m_work), std::end(m_work), std::begin(traced));
  const bool repaired = RepairInBothDirections();
  if (!repaired || !HiddenColumnsFollowTheCurve(traced)) {
    std::copy(std::begin(traced), std::end(traced), std::begin(m_work));
    FillHiddenColumns();
    if (!RepairInBothDirections()) return false;
  }
  BuildSmoothingKernel();
  SmoothInto(rows);
  return true;
}

bool CCurveExtractor::IsUsableCapture(const CTraceBitmap& capture) {
  const std::size_t pixelCount = static_cast<std::size_t>(kTraceColumns) * kTraceRows;
  return !capture.m_pixels.empty() && capture.m_bitsPerPixel == 32 && capture.m_width == kTraceColumns &&
         capture.m_height == kTraceRows && capture.m_pixels.size() == pixelCount;
}

void CCurveExtractor::ComputeGreyPlane(const CTraceBitmap& capture) {
  int minimum = 255;
  int maximum = 0;
  for (int row = 0; row < kTraceRows; ++row) {
    const bool statRow = row >= kStatBottomRow && row <= kStatTopRow;
    for (int column = 0; column < kTraceColumns; ++column) {
      const std::uint32_t pixel = capture.Pixel(column, row);
      int red = static_cast<int>((pixel >> 16) & 0xFF);
      int green = static_cast<int>((pixel >> 8) & 0xFF);
      int blue = static_cast<int>(pixel & 0xFF);
      if (IsDecadeLineColour(red, green, blue)) red = green = blue = 255;
      // ITU-R BT.601 luma weights in 10-bit fixed point.
      const int grey = (601 * green + 306 * red + 117 * blue) >> 10;
      m_inkPlane[row][column] = static_cast<std::uint8_t>(grey);
      if (statRow && column >= kStatLeftColumn && column <= kStatRightColumn && grey >= kStatMinGrey &&
          grey <= kStatMaxGrey) {
        minimum = std::min(minimum, grey);
        maximum = std::max(maximum, grey);
      }
    }
  }
  // With no qualifying pixel this is (255 + 0) / 2 = 127.
  const int threshold = (minimum + maximum) / 2;
  for (auto& row : m_inkPlane)
    for (auto& entry : row)
      entry = static_cast<std::uint8_t>(entry < threshold ? kInk : kBackground);
}

int CCurveExtractor::FindHorizontalLines() {
  for (int row = 0; row < kTraceRows; ++row) {
    int count = 0;
    for (int column = 0; column < kTraceColumns; ++column)
      count += IsInk(row, column) ? 1 : 0;
    m_lineRows[row] = count > kLineRowInk ? count : 0;
  }
  int groups = 0;
  for (int row = 1; row <= kTraceRows - 2; ++row)
    if (m_lineRows[row] > 0 && (row == 1 || m_lineRows[row - 1] == 0)) ++groups;
  return groups;
}

void CCurveExtractor::ClearVerticalLines() {
  // Counted row by row, all before any column is cleared.
  int counts[kTraceColumns] = {};
  int total = 0;
  for (const auto& row : m_inkPlane) {
    for (int column = 0; column < kTraceColumns; ++column) {
      const int ink = row[column] > 128 ? 1 : 0;
      counts[column] += ink;
      total += ink;
    }
  }
  const int limit = std::max(total / kTraceColumns, kMinColumnLimit) + kColumnLimitMargin;
  for (int column = 0; column < kTraceColumns; ++column)
    if (counts[column] > limit)
      for (auto& row : m_inkPlane)
        row[column] = kBackground;
}

void CCurveExtractor::ClearHorizontalLines() {
  auto clearRow = [this](int row) { std::fill(std::begin(m_inkPlane[row]), std::end(m_inkPlane[row]), kBackground); };
  for (int k = 0; k < kTraceRows; ++k) {
    if (m_lineRows[k] <= 0) continue;
    clearRow(k);
    if (k < kTopRow) clearRow(k + 1);
    if (k > 0) {
      clearRow(k - 1);
      m_lineRows[k - 1] = 1;  // read by the left extension of the gap repair
    }
  }
}

bool CCurveExtractor::CheckColumnClear() const {
  int ink = 0;
  for (int row = 0; row < kTraceRows; ++row)
    ink += IsInk(row, kClearColumn) ? 1 : 0;
  return ink <= kMaxClearColumnInk;
}

void CCurveExtractor::TraceColumns(RowArray& rows) const {
  for (int column = 0; column < kTraceColumns; ++column) {
    rows[column] = 0;
    for (int row = kTraceTopRow; row >= kTraceBottomRow; --row) {
      if (IsInk(row, column) && IsInk(row + 1, column)) {
        rows[column] = row;
        break;
      }
    }
  }
}

bool CCurveExtractor::RepairInBothDirections() {
  if (FillTraceGaps(m_work)) return true;
  // The reverse pass starts from the 20 kHz end, on what the failed pass left.
  std::reverse(std::begin(m_work), std::end(m_work));
  if (!FillTraceGaps(m_work)) return false;
  std::reverse(std::begin(m_work), std::end(m_work));
  return true;
}

void CCurveExtractor::BuildSmoothingKernel() {
  long double sum = 0.0L;
  for (int group = 0; group < kKernelTaps; group += kKernelGroup) {
    long double part = 0.0L;
    for (int t = group; t < group + kKernelGroup; ++t)
      part += kKernelWeights[t];
    sum += part;
  }
  const double total = static_cast<double>(sum);
  for (int t = 0; t < kKernelTaps; ++t)
    m_kernel[t] = kKernelWeights[t] / total;
}

void CCurveExtractor::SmoothInto(RowArray& rows) const {
  for (int c = 0; c < kTraceColumns; ++c) {
    double sum = 0.0;
    for (int t = 0; t < kKernelTaps; ++t)
      sum += m_kernel[t] * m_work[c + kKernelOffset + t];
    rows[c] = CTraceFrame::ClampRow(sum);
  }
}

bool CCurveExtractor::FillTraceGaps(WorkArray& w) {
  int i0 = -1;
  for (int i = kTraceStartFirst; i <= kTraceStartLast; ++i) {
    if (w[i] > kMinTraceRow) {
      i0 = i;
      break;
    }
  }
  if (i0 < 0) return false;

  int a = i0;
  for (int j = i0 + kSettleSpan; j >= i0; --j) {
    if (std::abs(w[j] - w[j - 1]) > kJumpRows) {
      a = j + 1;
      break;
    }
  }

  BridgeGaps(w, a);

  int m = kNoSolidStart;
  for (int i = 0; i < kNoSolidStart; ++i) {
    if (std::all_of(w + i, w + i + kSolidRun, [](int v) { return v > 0; })) {
      m = i;
      break;
    }
  }
  if (m > kLatestSolidStart) return false;

  double s0 = (w[a] - w[a + kSlopeSpan]) / static_cast<double>(kSlopeSpan);
  if (m >= 3 && m < kNoSolidStart) {
    // A curve that begins on a grid line is continued flat.
    const int v = w[m];
    for (int r = v - kLineRowReach; r <= v + kLineRowReach; ++r)
      if (LineRowAt(r) > 0) s0 = 0.0;
  }
  for (int l = 1; l <= a - kLeftExtensionEnd; ++l)
    w[a - l] = CTraceFrame::ClampRow(w[a] + l * s0);
  return true;
}

void CCurveExtractor::BridgeGaps(WorkArray& w, int start) const {
  int e = start;
  while (e < kBridgeEnd) {
    if (std::abs(w[e + 1] - w[e]) < kJumpRows) {
      ++e;
      continue;
    }
    int k = 1;
    bool found = false;
    for (; e + k < kSearchEnd; ++k) {
      if (std::abs(w[e + k] - w[e]) / static_cast<double>(k) < kJumpRows && w[e + k] > kMinTraceRow &&
          w[e + k + 1] > kMinTraceRow) {
        found = true;
        break;
      }
    }
    const int base = w[e - 1];
    if (found) {
      const double s1 = (w[e + k] - base) / static_cast<double>(k + 1);
      const double s2 = (w[e + k + 1] - base) / static_cast<double>(k + 2);
      const double s = std::abs(s1) > std::abs(s2) ? s2 : s1;
      for (int l = 1; l <= k + 1; ++l)
        w[e - 1 + l] = CTraceFrame::ClampRow(base + l * s);
      e = e + k + 1;
      continue;
    }
    k = e >= kSearchEnd - 1 ? 1 : kSearchEnd - e;
    const double s = (base - w[e - 1 - kSlopeSpan]) / static_cast<double>(kSlopeSpan);
    for (int l = 1; l <= k; ++l)
      w[e - 1 + l] = CTraceFrame::ClampRow(base + l * s);
    return;
  }
}

bool CCurveExtractor::HiddenColumnsFollowTheCurve(const WorkArray& traced) const {
  int previous = -1;
  for (int c = 0; c < kTraceColumns; ++c) {
    if (m_found[c]) {
      previous = c;
      continue;
    }
    int next = c + 1;
    while (next < kTraceColumns && !m_found[next])
      ++next;
    // The rows the curve may take here: between its found neighbours, or near
    // the nearest one beyond the first or last found column.
    int low = kTraceRows;
    int high = -1;
    int reach = kJumpRows;
    for (int neighbour : {previous, next}) {
      if (neighbour < 0 || neighbour >= kTraceColumns) continue;
      low = std::min(low, traced[kWorkMargin + neighbour]);
      high = std::max(high, traced[kWorkMargin + neighbour]);
    }
    if (high < 0) return false;
    if (previous < 0 || next >= kTraceColumns) reach += std::abs(c - (previous < 0 ? next : previous));
    const int row = m_work[kWorkMargin + c];
    if (row < low - reach || row > high + reach) return false;
  }
  return true;
}

void CCurveExtractor::FillHiddenColumns() {
  int first = -1;
  int last = -1;
  for (int c = 0; c < kTraceColumns; ++c)
    if (m_found[c]) {
      if (first < 0) first = c;
      last = c;
    }
  if (first < 0) return;
  auto at = [this](int c) -> int& { return m_work[kWorkMargin + c]; };
  // A column without curve takes the line between the found columns around
  // it; beyond the first and last found column the nearest found row holds.
  int previous = first;
  for (int c = 0; c < kTraceColumns; ++c) {
    if (m_found[c]) {
      previous = c;
      continue;
    }
    if (c < first || c > last) {
      at(c) = at(c < first ? first : last);
      continue;
    }
    int next = c + 1;
    while (!m_found[next])
      ++next;
    at(c) = CTraceFrame::ClampRow(at(previous) +
                                  (at(next) - at(previous)) * (c - previous) / static_cast<double>(next - previous));
  }
}

int CCurveExtractor::LineRowAt(int row) const { return row >= 0 && row < kTraceRows ? m_lineRows[row] : 0; }
