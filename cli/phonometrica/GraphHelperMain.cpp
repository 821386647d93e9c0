// phonometrica-cli-graph: the pictures and PDF of phonometrica-cli, kept apart so
// that only the runs that ask for them load Qt. It draws points it is given; the
// job comes as CGraphHelper describes it.
#include "analysis/CResponsePlot.h"
#include "analysis/impedance/ImpedancePlot.h"
#include "cli/phonometrica/CCommandLine.h"
#include "cli/phonometrica/CGraphHelper.h"
#include "cli/phonometrica/CGraphOutput.h"
#include "cli/phonometrica/CResponseDrawing.h"
#include "cli/phonometrica/CommandImpedance.h"
#include "common/picture/CRuntimeDirectory.h"
#include "curve/ResponseCurve.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// True only when all `size` bytes were read; a short read at the end of the stream gives false.
bool ReadAll(FILE* stream, void* data, size_t size) { return std::fread(data, 1, size, stream) == size; }

}  // namespace

// Runs in one of two modes: a whole response or impedance command handed over with its drawing
// functions, or a single picture whose points arrive on standard input after fixed arguments.
int main(int argc, char** argv) {
  // A whole command handed over: --command COMMAND PROGRAM_DIR ARGS...
  if (argc >= 4 && std::strcmp(argv[1], CGraphHelper::kCommandMode) == 0 && std::strcmp(argv[2], "response") == 0) {
    CRuntimeDirectory::Provide();
    // The plot functions and the program directory that RunResponse uses for its pictures and
    // calibration lookups; with a drawing present, it runs the command here instead of handing it
    // on.
    const CResponseDrawing drawing{&CResponsePlot::Save, argv[3], &CViewPlot::SaveCurves,
                                   &CViewPlot::SaveTimeFrequency};
    return CCommandLine::FinishStandardOutput("response", RunResponse(argc - 4, argv + 4, &drawing));
  }
  if (argc >= 4 && std::strcmp(argv[1], CGraphHelper::kCommandMode) == 0 && std::strcmp(argv[2], "impedance") == 0) {
    CRuntimeDirectory::Provide();
    const ImpedanceDrawing drawing{&ImpedancePlot::Save};
    return CCommandLine::FinishStandardOutput("impedance", RunImpedance(argc - 4, argv + 4, &drawing));
  }
  constexpr int kFixedArguments = CGraphHelper::kFixedArguments;
  // Fixed arguments: argv[1] is the command name for messages, argv[2] is the program directory,
  // argv[3] and argv[4] are the range, argv[5] and argv[6] go to Write, and argv[7] is the
  // calibration name; options follow them.
  if (argc < kFixedArguments) {
    std::fprintf(stderr, "%s is run by phonometrica-cli\n", CGraphHelper::kProgramName);
    return 2;
  }
  CRuntimeDirectory::Provide();
  const std::string prefix = std::string("phonometrica-cli ") + argv[1] + ": ";
  // Text that does not parse as a number gives 0.
  const double fMin = std::strtod(argv[3], nullptr);
  const double fMax = std::strtod(argv[4], nullptr);
  COptionParser parser(CGraphOutput::kOptions.data(), CGraphOutput::kOptions.size());
  CGraphOutput output;
  output.SetProgramDirectory(argv[2]);
  output.SetCalibrationName(argv[7]);
  if (!parser.Parse(argc - kFixedArguments, argv + kFixedArguments) || !output.Read(parser)) {
    std::fprintf(stderr, "%s%s\n", prefix.c_str(),
                 parser.Error().empty() ? output.Error().c_str() : parser.Error().c_str());
    return 2;
  }
  int32_t count = 0;
  static ResponseCurve measured;
  // The curve is cleared before any points are added.
  measured.ResetCurve();
  // Standard input carries an int32 count and then that many doubles, in the machine's own byte
  // order; a count that is negative or above kMaxPoints is refused.
  if (!ReadAll(stdin, &count, sizeof count) || count < 0 || count > ResponseCurve::kMaxPoints) {
    std::fprintf(stderr, "%sno points from phonometrica-cli\n", prefix.c_str());
    return 1;
  }
  for (int32_t k = 0; k < count; ++k) {
    double level = 0.0;
    // A stream that ends early exits with 1 and no message.
    if (!ReadAll(stdin, &level, sizeof level)) {
      return 1;
    }
    measured.AddPoint(level);
  }
  if (!output.Write(measured, fMin, fMax, argv[5], argv[6])) {
    std::fprintf(stderr, "%s%s\n", prefix.c_str(), output.Error().c_str());
    return 1;
  }
  return 0;
}
