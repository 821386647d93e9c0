/*
 * Implements the extract command for the tracer's fixed chart layout. It parses the arguments,
 * checks the files, decodes the picture, checks the box, traces the curve, and then writes the
 * calibration file and the optional rows and chart picture. Command lines that Applies accepts are
 * handed to RunExtractAnyChart before any parsing. A bad command line returns kExitUsage; every
 * other failure prints one line on stderr and returns kExitFailure.
 */
#include "cli/curvitrace/AnyChartArguments.h"
#include "cli/curvitrace/CStderrPrompt.h"
#include "cli/curvitrace/CTracerArguments.h"
#include "cli/curvitrace/CTracerFiles.h"
#include "cli/curvitrace/CTracerOutputs.h"
#include "cli/curvitrace/Commands.h"
#include "tracer/CAreaResampler.h"
#include "tracer/chart/CTraceChart.h"
#include "tracer/chart/CTraceChartStyle.h"
#include "tracer/chart/DecodePictureFile.h"
#include "tracer/chart/TraceBitmapImage.h"
#include "tracer/ui/TracerMessages.h"

#include <cstdio>
#include <memory>

namespace {
constexpr const char* kCannotSaveCalibration = "Cannot save the file to the disk...";
constexpr const char* kCannotSave = "Cannot save the file to disk...";

int Fail(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  return kExitFailure;
}

// The capture: the box stretched onto the plot area, or the picture itself.
CTraceBitmap Capture(const QImage& picture, const CTracerArguments& arguments) {
  CTraceBitmap bitmap = TraceBitmapImage::ToTraceBitmap(picture);
  if (!arguments.m_hasBox) return bitmap;
  // With a box, the box area is stretched onto kTraceColumns x kTraceRows; the 0xFFFFFF mask
  // passes only the red, green and blue of the chart background.
  return CAreaResampler::Resample(bitmap, arguments.m_box, kTraceColumns, kTraceRows,
                                  CTraceChartStyle::kBackground.rgb() & 0xFFFFFFu);
}
}  // namespace

int RunExtract(int argc, char** argv) {
  if (AnyChartArguments::Applies(argc, argv)) return RunExtractAnyChart(argc, argv);
  CTracerArguments arguments;
  std::string error;
  // An empty error after a successful Parse means only that -o was missing, which gets its own
  // message.
  if (!arguments.Parse(argc, argv, error) || arguments.m_output.empty()) {
    std::fprintf(stderr, "extract: %s\n", error.empty() ? "-o FILE.txt is required" : error.c_str());
    return kExitUsage;
  }
  std::string message;
  // calibrationOutput is true here, so -o must end in .txt before the picture is even decoded.
  if (!CTracerFiles::CheckFiles(arguments, true, message)) return Fail(message.c_str());
  std::string why;
  const QImage picture = DecodePictureFile(arguments.m_input, why);
  if (picture.isNull()) return Fail((std::string(TracerMessages::kCannotOpenPicture) + ": " + why).c_str());
  // The box can only be checked once the picture's size is known.
  if (!CTracerFiles::CheckBox(arguments, picture.size(), message)) return Fail(message.c_str());

  auto chart = std::make_unique<CTraceChart>();
  if (!chart->ExtractCurve(Capture(picture, arguments))) return Fail(TracerMessages::kNoCurveFound);
  chart->m_curvePresent = true;
  const std::string note = chart->HiddenColumnsNote();
  if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());

  // The prompt does not ask: its fixed answer is Yes with --overwrite and No without, and Declined
  // later tells whether a replacement was refused.
  CStderrPrompt prompt(arguments.m_overwrite ? CPrompt::Answer::Yes : CPrompt::Answer::No);
  // A zero result from WriteCalibrationFile stops the command before the rows and the chart
  // picture are written.
  if (chart->WriteCalibrationFile(arguments.m_output.c_str(), prompt) == 0) return Fail(kCannotSaveCalibration);
  if (!arguments.m_rowsPath.empty() && !CTracerOutputs::WriteRows(*chart, arguments.m_rowsPath))
    return Fail(kCannotSave);
  if (!arguments.m_pngPath.empty() &&
      !CTracerOutputs::SaveChartPicture(*chart, CTracerOutputs::ChartNameOf(arguments.m_input), arguments.m_pngPath))
    return Fail(kCannotSave);
  // A kept foreign file is the user's choice, but the calibration asked for was not written.
  return prompt.Declined() ? kExitFailure : kExitDone;
}
