// extract for a chart of any layout: axes by two points each, curves by colour.
#include "cli/curvitrace/AnyChartArguments.h"
#include "cli/curvitrace/Commands.h"
#include "common/CUtil.h"
#include "common/picture/CFilePlan.h"
#include "tracer/CCalibrationFileCheck.h"
#include "tracer/anychart/AnyChartJob.h"
#include "tracer/anychart/AxisCalibrationFile.h"
#include "tracer/anychart/FrequencyGrid.h"
#include "tracer/chart/DecodePictureFile.h"
#include "tracer/chart/TraceBitmapImage.h"

#include <cstdio>

namespace {
int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return kExitFailure;
}

// Keeps the text after the last '/', for the note written into the output file.
std::string FileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

int RunExtractAnyChart(int argc, char** argv) {
  AnyChartArguments arguments;
  std::string error;
  if (!arguments.Parse(argc, argv, error)) {
    std::fprintf(stderr, "extract: %s\n", error.c_str());
    return kExitUsage;
  }
  // Only FRD and ZMA carry a phase column, so --min-phase with any other format is a usage error.
  const bool threeColumns =
      arguments.m_format == ResponseFileWriter::Format::Frd || arguments.m_format == ResponseFileWriter::Format::Zma;
  if (arguments.m_minimumPhase && !threeColumns) {
    std::fprintf(stderr, "extract: --min-phase needs --format frd or zma (the formats with a phase)\n");
    return kExitUsage;
  }
  // Every input and output goes through one CFilePlan before any file is read, so a clash or an
  // unreadable input stops the command with nothing written.
  CFilePlan plan;
  plan.Input(arguments.m_input, "the picture");
  if (!arguments.m_axesFile.empty()) plan.Input(arguments.m_axesFile, "--axes-file");
  if (!arguments.m_gridFile.empty()) plan.Input(arguments.m_gridFile, "--grid");
  plan.Output(arguments.m_output, "-o");
  if (!arguments.m_saveAxesFile.empty()) plan.Output(arguments.m_saveAxesFile, "--save-axes");
  if (!plan.Check(error)) return Fail(error);

  AnyChartJob job;
  job.m_calibration = arguments.m_calibration;
  // An axes file, when given, is read into the calibration taken from the command line;
  // AxisMapping then checks the result in either case.
  if (!arguments.m_axesFile.empty() && !AxisCalibrationFile::Read(arguments.m_axesFile, job.m_calibration, error))
    return Fail(error);
  const std::string problem = AxisMapping::Problem(job.m_calibration);
  if (!problem.empty()) return Fail("the axes cannot be used: " + problem);
  if (!arguments.m_gridFile.empty() && !FrequencyGrid::FromFile(arguments.m_gridFile, job.m_grid.m_frequencies, error))
    return Fail(error);
  // A calibration file the tracer did not write may be a maker's precise chart.
  if (arguments.m_format == ResponseFileWriter::Format::CalibrationText && !arguments.m_overwrite &&
      CUtil::FileSizeOf(arguments.m_output.c_str()) > 0 &&
      CCalibrationFileCheck::CheckOwnCalibrationFile(arguments.m_output.c_str()) == CCalibrationFileCheck::kForeignFile)
    return Fail(arguments.m_output +
                " exists and was not written by Curvitrace (it may be a maker's calibration): "
                "give --overwrite to replace it");

  // Decoding comes after every check that needs no pixels, including the refusal of a foreign
  // calibration file, which applies only to text output without --overwrite and to an existing,
  // non-empty file.
  const QImage picture = DecodePictureFile(QString::fromStdString(arguments.m_input));
  if (picture.isNull()) return Fail("cannot load " + arguments.m_input + ": not a PNG, JPEG or BMP picture");
  // The frequencies from --grid are already in m_grid.m_frequencies; the other grid settings and
  // the curve choices are copied here.
  job.m_colours = arguments.m_colours;
  job.m_names = arguments.m_names;
  job.m_grid.m_pointsPerOctave = arguments.m_pointsPerOctave;
  job.m_grid.m_pointCount = arguments.m_pointCount;
  job.m_minimumPhase = arguments.m_minimumPhase;
  // The job's notes are printed on stderr as they come.
  if (!job.Run(TraceBitmapImage::ToTraceBitmap(picture), error)) return Fail(arguments.m_input + ": " + error);
  for (const std::string& note : job.m_notes)
    std::fprintf(stderr, "%s\n", note.c_str());

  std::string note = "traced by Curvitrace from " + FileName(arguments.m_input) + "; ";
  // With --min-phase the file's note takes the job's last note; without it, the note says the
  // phase is written as 0.
  note += arguments.m_minimumPhase ? job.m_notes.back() : std::string("phase not traced (0)");
  if (!ResponseFileWriter::Write(arguments.m_output, job.m_table, arguments.m_format, note, error)) return Fail(error);
  // The axes are saved only after the response file was written, so a failed write leaves no saved
  // axes file.
  if (!arguments.m_saveAxesFile.empty() &&
      !AxisCalibrationFile::Write(arguments.m_saveAxesFile, job.m_calibration, error))
    return Fail(error);
  return kExitDone;
}
