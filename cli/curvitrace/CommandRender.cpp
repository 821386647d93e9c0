/*
 * Implements render: it reads a calibration file into a CTraceChart and saves the chart as a
 * picture at -o, then writes the optional rows. A --box is refused because render traces nothing.
 * Bad command lines and picture names return kExitUsage; unreadable files and failed saves return
 * kExitFailure.
 */
#include "cli/curvitrace/CTracerArguments.h"
#include "cli/curvitrace/CTracerFiles.h"
#include "cli/curvitrace/CTracerOutputs.h"
#include "cli/curvitrace/Commands.h"
#include "common/CalibrationText.h"
#include "common/picture/CPictureWriter.h"
#include "tracer/chart/CTraceChart.h"
#include "tracer/ui/TracerMessages.h"

#include <cstdio>
#include <memory>

namespace {
constexpr const char* kCannotSave = "Cannot save the file to disk...";
}  // namespace

int RunRender(int argc, char** argv) {
  CTracerArguments arguments;
  std::string error;
  // Parse accepts --box, but for render having one makes the command line bad.
  if (!arguments.Parse(argc, argv, error) || arguments.m_output.empty() || arguments.m_hasBox) {
    std::fprintf(stderr, "render: %s\n", error.empty() ? "needs FILE.txt -o CHART.png" : error.c_str());
    return kExitUsage;
  }
  std::string message;
  if (!CTracerFiles::CheckFiles(arguments, false, message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return kExitFailure;
  }
  // CanSave is checked after CheckFiles, so file problems are reported before a wrong picture
  // extension.
  if (!CPictureWriter::CanSave(arguments.m_output)) {
    std::fprintf(stderr, "render: -o needs a picture name ending in .png or .bmp: %s\n", arguments.m_output.c_str());
    return kExitUsage;
  }
  auto chart = std::make_unique<CTraceChart>();
  if (!chart->ReadCalibrationIntoChart(arguments.m_input.c_str())) {
    // CalibrationFileProblem may name a more precise reason; when it gives an empty one, the
    // generic not-a-chart message is printed.
    const std::string why = CalibrationFileProblem(arguments.m_input.c_str());
    std::fprintf(stderr, "%s\n", why.empty() ? TracerMessages::kNotAChart : why.c_str());
    return kExitFailure;
  }
  chart->m_curvePresent = true;
  // The rows are written only after the picture saved, through the short-circuit of &&.
  const bool saved =
      CTracerOutputs::SaveChartPicture(*chart, CTracerOutputs::ChartNameOf(arguments.m_input), arguments.m_output) &&
      (arguments.m_rowsPath.empty() || CTracerOutputs::WriteRows(*chart, arguments.m_rowsPath));
  if (!saved) {
    std::fprintf(stderr, "%s\n", kCannotSave);
    return kExitFailure;
  }
  return kExitDone;
}
