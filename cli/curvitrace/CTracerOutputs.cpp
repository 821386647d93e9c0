/*
 * Writes the tracer's extra outputs from a CTraceChart: the traced row of each column as text, and
 * the chart drawn at the on-screen control size, saved as a picture in the format its path's
 * extension picks.
 */
#include "cli/curvitrace/CTracerOutputs.h"

#include "common/CUtil.h"
#include "common/picture/CFileReplace.h"
#include "common/picture/CPictureWriter.h"
#include "tracer/chart/CTraceChart.h"

#include <QImage>

bool CTracerOutputs::WriteRows(const CTraceChart& chart, const std::string& path) {
  std::string content;
  // Lines run for columns 0 through kTraceColumns-1, such as "0,137"; the whole text is built
  // before the file is opened.
  for (int c = 0; c < kTraceColumns; ++c)
    content += std::to_string(c) + "," + std::to_string(chart.m_rows[c]) + "\n";
  // CFileReplace's error text is dropped here; only the bool reaches the caller.
  std::string error;  // the command says which output failed
  return CFileReplace::Write(
      path, CFileReplace::EDash::StandardOutput,
      [&](FILE* stream) { return std::fwrite(content.data(), 1, content.size(), stream) == content.size(); }, error);
}

bool CTracerOutputs::SaveChartPicture(CTraceChart& chart, const std::string& chartName, const std::string& path) {
  // The chart is painted before its bitmap is copied, and a null copy counts as a failed save.
  chart.PaintChart(CTraceChart::kControlWidth, CTraceChart::kControlHeight, chartName);
  const QImage picture = chart.CopyChartBitmap(CTraceChart::kControlWidth, CTraceChart::kControlHeight);
  return !picture.isNull() && CPictureWriter::SaveByExtension(picture, path) == CPictureWriter::Result::Saved;
}

std::string CTracerOutputs::ChartNameOf(const std::string& path) {
  return CUtil::FileTitle(CUtil::StripExtension(path.c_str()));
}
