#pragma once

#include "common/SmoothingKernel.h"
#include "tracer/CTraceBitmap.h"
#include "tracer/CTraceFrame.h"

#include <cstdint>

inline constexpr int kWorkMargin = 20;
inline constexpr int kWorkSize = kTraceColumns + 2 * kWorkMargin;
inline constexpr int kKernelTaps = smoothing::kTaps;

// Finds the plotted curve in a 1000 x 250 capture of a chart picture whose
// frequency and level grid lies on the tracer's frame: one row per column.
// Plain integer passes over the capture; only the gap repair and the
// smoothing use floating point.
class CCurveExtractor {
 public:
  using RowArray = int[kTraceColumns];
  using WorkArray = int[kWorkSize];

  virtual ~CCurveExtractor() = default;

  // On failure `rows` may hold a partial result.
  bool ExtractCurve(const CTraceBitmap& capture, RowArray& rows);
  // One repair pass over the padded work array, from low to high indices.
  bool FillTraceGaps(WorkArray& work);
  void BuildSmoothingKernel();

  // Columns of the last extraction where no curve was seen (under the frame,
  // a dark grid line, a label) and which were filled from their neighbours.
  int HiddenColumns() const { return m_hiddenColumns; }
  // More hidden columns than this are worth telling the user.
  static constexpr int kFewHiddenColumns = 10;

  const double* Kernel() const { return m_kernel; }
  const int* LineRows() const { return m_lineRows; }
  int* LineRows() { return m_lineRows; }

 private:
  static bool IsUsableCapture(const CTraceBitmap& capture);
  void ComputeGreyPlane(const CTraceBitmap& capture);
  int FindHorizontalLines();
  void ClearVerticalLines();
  void ClearHorizontalLines();
  bool CheckColumnClear() const;
  void TraceColumns(RowArray& rows) const;
  bool RepairInBothDirections();
  void SmoothInto(RowArray& rows) const;
  // Whether the repair left every hidden column near the found columns around
  // it; `traced` is the work array before the repair.
  bool HiddenColumnsFollowTheCurve(const WorkArray& traced) const;
  // Columns without curve are filled from the found columns around them
  // before the repair, so that none of them can become the chart's bottom.
  void FillHiddenColumns();
  bool IsInk(int row, int column) const { return m_inkPlane[row][column] > 128; }

  // Bridging of the work array from the settled start a; see FillTraceGaps.
  void BridgeGaps(WorkArray& work, int start) const;
  void ExtendLeft(WorkArray& work, int start) const;
  int LineRowAt(int row) const;

  std::uint8_t m_inkPlane[kTraceRows][kTraceColumns] = {};
  int m_lineRows[kTraceRows] = {};
  int m_work[kWorkSize] = {};
  bool m_found[kTraceColumns] = {};
  int m_hiddenColumns = 0;
  double m_kernel[kKernelTaps] = {};
};
