// phonometrica-cli signal: the measurement signal as a file.
#include <cstdio>
#include <cstring>
#include <memory>

#include "audio/MeasurementSignal.h"
#include "cli/phonometrica/CCommandLine.h"
#include "cli/phonometrica/CRawSamples.h"
#include "cli/phonometrica/CWaveFiles.h"
#include "cli/phonometrica/Commands.h"
#include "common/picture/CFilePlan.h"

namespace {

// The ranges used when --fmin or --fmax is not given.
constexpr double kDefaultFMin = 20.0;
constexpr double kDefaultFMax = 20000.0;

constexpr COptionRule kOptions[] = {
    {"--fmin", nullptr, true, "start frequency in Hz (20)"},
    {"--fmax", nullptr, true, "end frequency in Hz (20000)"},
    {"--output", "-o", true,
     "file to write: raw signed 16-bit little-endian samples (- for standard output), or a WAV file for a .wav name"},
    {"--repeat", nullptr, true, "sweeps played back to back, a gap of 0.5 s between them (1 to 8; 1)"},
    {"--force", nullptr, false, "replace an output that is read-only to you"},
};

}  // namespace

// Reads the range, the repeat count and the output, checks the output before building the signal,
// then writes it as WAV or as raw samples and prints a summary line.
int RunSignalCommand(int argc, char** argv) {
  COptionParser parser(kOptions, std::size(kOptions));
  const int parsed = CCommandLine::Parse(parser, "signal", "--fmin HZ --fmax HZ [--repeat N] -o FILE", argc, argv);
  if (parsed != 0) {
    return parsed == CCommandLine::kHandled ? 0 : parsed;
  }
  double fMin = 0.0;
  double fMax = 0.0;
  int32_t repeat = 1;
  if (!parser.Number("--fmin", kDefaultFMin, fMin) || !parser.Number("--fmax", kDefaultFMax, fMax)) {
    return CCommandLine::Fail("signal", parser);
  }
  std::string problem;
  if (!CCommandLine::ReadRepeat(parser, repeat, problem)) {
    std::fprintf(stderr, "phonometrica-cli signal: %s\n", problem.c_str());
    return CCommandLine::kUsageError;
  }
  const char* path = parser.Text("--output");
  if (path == nullptr) {
    std::fprintf(stderr, "phonometrica-cli signal: no output file (-o FILE)\n");
    return CCommandLine::kUsageError;
  }
  // "-" is standard output, as for every other command's text and sample outputs.
  constexpr auto kDash = CFileReplace::EDash::StandardOutput;
  // Only the exact text "-" means standard output.
  const bool toStandardOutput = std::strcmp(path, CFileReplace::kStandardOutput) == 0;
  CFilePlan plan;
  // The output is checked before the signal is built, so an unwritable path is refused without
  // that work.
  plan.Output(path, "-o", kDash);
  std::string message;
  if (!plan.Check(message)) {
    std::fprintf(stderr, "phonometrica-cli signal: %s\n", message.c_str());
    return CCommandLine::kUsageError;
  }
  auto signal = std::make_unique<MeasurementSignal>();
  // Returns the number of samples built; 0 means the range gave no signal.
  const int32_t length = signal->Build(fMin, fMax, repeat);
  if (length == 0) {
    std::fprintf(stderr,
                 "phonometrica-cli signal: no signal for %g Hz to %g Hz (the start frequency "
                 "must be above 0 and below the end frequency)\n",
                 fMin, fMax);
    return 1;
  }
  std::string error;
  // A .wav name gives a WAV file; any other name gives raw little-endian samples, where "-" writes
  // them to standard output.
  const bool written = CWaveFiles::IsWavName(path)
                           ? CWaveFiles::WritePlain(path, signal->Samples(), length, error)
                           : CRawSamples::WriteFile(path, signal->Samples(), length, error, kDash);
  if (!written) {
    std::fprintf(stderr, "phonometrica-cli signal: %s\n", error.c_str());
    return 1;
  }
  // With the samples on standard output, the summary goes beside the messages.
  std::fprintf(toStandardOutput ? stderr : stdout, "%d samples at %d Hz written to %s\n", length,
               MeasurementSignal::kRate, toStandardOutput ? "standard output" : path);
  return 0;
}
