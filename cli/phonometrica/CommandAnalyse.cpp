// phonometrica-cli analyse: a saved recording checked as Load does and replayed
// through the analysis as a replay does; writes its response points.
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/CRecordingCheck.h"
#include "analysis/CSweepSeries.h"
#include "audio/CReplaySession.h"
#include "cli/phonometrica/CCommandLine.h"
#include "cli/phonometrica/CCurveOutputs.h"
#include "cli/phonometrica/CFileChecks.h"
#include "cli/phonometrica/CGraphOutput.h"
#include "cli/phonometrica/CWaveFiles.h"
#include "cli/phonometrica/Commands.h"
#include "common/CBeside.h"
#include "common/CUtil.h"
#include "wave/CRecordingFile.h"

namespace {

constexpr COptionRule kOwnOptions[] = {
    {"--fmin", nullptr, true, "start frequency in Hz (from the recording's title)"},
    {"--fmax", nullptr, true, "end frequency in Hz (from the recording's title)"},
    {"--csv", nullptr, true, "file for the response points (standard output when not given or -)"},
    {"--force", nullptr, false,
     "skip the length and artist checks (mono 16-bit 48000 Hz still needed); replace outputs that are read-only to "
     "you"},
};
constexpr auto kOptions = CGraphOutput::WithOptions(kOwnOptions);

// The recording, the calibration file and every output, before any work.
bool CheckFiles(const char* path, const char* csv, const CGraphOutput& output, std::string& message) {
  CFilePlan plan;
  plan.Input(path, "the recording");
  CFileChecks::AddGraphFiles(plan, output);
  if (csv != nullptr) plan.Output(csv, "--csv", CFileReplace::EDash::StandardOutput);
  return plan.Check(message);
}

// What the recording holds that the replay cannot measure: 0 to go on, or the
// exit status after the reason. The title's range is named where a sweep of
// another range would be the cause.
int CheckRecording(const char* command, const CRecordingFindings& findings, double fMin, double fMax) {
  std::string refusal = CRecordingCheck::ReplayRefusal(findings);
  if (refusal.empty()) return 0;
  if (findings.m_error == EAnalysisError::NoSweep) {
    char range[128];
    std::snprintf(range, sizeof range, " (analysed as %g Hz to %g Hz: --fmin and --fmax give the range)", fMin, fMax);
    refusal += range;
  }
  return CCommandLine::Report(command, refusal, CCommandLine::kRefusedInput);
}

// The curve is written; what makes it suspect is said, with exit status 4.
int ReportSuspects(const char* command, const CRecordingFindings& findings, const CReplaySession& session, double fMin,
                   double fMax) {
  static double levels[ResponseCurve::kMaxPoints];
  const int32_t count = session.PointCount();
  for (int32_t k = 0; k < count; ++k)
    levels[k] = session.Graph().RawPoint(k);
  if (count == 0) return CCommandLine::Report(command, "the replay gave no point of the curve", CCommandLine::kFailed);
  const std::vector<std::string> warnings = CRecordingCheck::ReplayWarnings(findings, levels, count, fMin, fMax);
  for (const std::string& warning : warnings)
    CCommandLine::Report(command, warning, CCommandLine::kSuspectResult);
  return warnings.empty() ? 0 : CCommandLine::kSuspectResult;
}

}  // namespace

int RunAnalyseCommand(int argc, char** argv) {
  constexpr const char* kCommand = "analyse";
  COptionParser parser(kOptions.data(), kOptions.size());
  const int parsed = CCommandLine::Parse(
      parser, kCommand, "FILE.wav [--fmin HZ --fmax HZ] [--csv FILE|-] [--force]   (-- ends the options)", argc, argv,
      1);
  if (parsed != 0) return parsed == CCommandLine::kHandled ? 0 : parsed;
  if (parser.Operands().empty()) return CCommandLine::Report(kCommand, "no file given", CCommandLine::kUsageError);
  const char* path = parser.Operands()[0].c_str();
  CGraphOutput output;
  if (!output.Read(parser)) return CCommandLine::Report(kCommand, output.Error(), CCommandLine::kUsageError);
  const char* csv = parser.Text("--csv");
  std::string message;
  if (!CheckFiles(path, csv, output, message))
    return CCommandLine::Report(kCommand, message, CCommandLine::kRefusedInput);

  static CWave wave;
  CRecordingFile::CLoaded loaded;
  double fMin = 0.0;
  double fMax = 0.0;
  if (const int refused = CWaveFiles::LoadForAnalysis(kCommand, parser, path, wave, loaded, fMin, fMax)) return refused;
  // Repeated sweeps replay as they were measured: the curve is the first's.
  if (loaded.layout.m_sweeps > 1) loaded.samples.count = CSweepSeries::FirstSweepSamples(fMin, loaded.samples.count);
  static ResponseCurve curve;
  if (output.Calibrated() && !output.Calibrate(fMin, fMax, curve))
    return CCommandLine::Report(kCommand, output.Error(), CCommandLine::kRefusedInput);
  CCommandLine::Warn(kCommand, output.Warnings());

  // The recording is checked on a second core while the replay reads the
  // same samples (neither writes them); a refused recording throws the
  // replay's points away.
  const CWavSamples& samples = loaded.samples;
  CRecordingFindings findings;
  CBeside check([&] { findings = CRecordingCheck::Examine(samples.samples.get(), samples.count, fMin, fMax); });
  CReplaySession session;
  const bool replayed = session.Run(samples.samples.get(), samples.count);
  check.Join();
  if (const int refused = CheckRecording(kCommand, findings, fMin, fMax)) return refused;
  if (!replayed) return CCommandLine::Report(kCommand, session.Error(), CCommandLine::kFailed);
  // The caption names the recording by its album tag, the printed title by its file.
  const std::string title = CUtil::StripExtension(CUtil::FileTitle(path));
  const std::string name = wave.m_album[0] != '\0' ? std::string(wave.m_album) : title;
  CCurveOutputs::Take(session.Graph(), curve);
  if (!CCurveOutputs::Write(kCommand, output, curve, fMin, fMax, name, title, csv != nullptr ? csv : "-")) return 1;
  std::fprintf(stderr, "%d points from %g Hz to %g Hz\n", session.PointCount(), fMin, fMax);
  return ReportSuspects(kCommand, findings, session, fMin, fMax);
}
