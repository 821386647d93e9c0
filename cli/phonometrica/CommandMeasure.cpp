// phonometrica-cli measure: one measurement, its points and its recording.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include "cli/phonometrica/CCurveOutputs.h"
#include "cli/phonometrica/CFileChecks.h"
#include "common/picture/CFileReplace.h"
#include "curve/CDisplayRange.h"

#include "analysis/SweepIntegrity.h"
#include "audio/CHealthWarnings.h"
#include "cli/phonometrica/CCommandLine.h"
#include "cli/phonometrica/CGraphOutput.h"
#include "cli/phonometrica/CMeasureSession.h"
#include "cli/phonometrica/CPointsCsv.h"
#include "cli/phonometrica/CRawSamples.h"
#include "cli/phonometrica/CWaveFiles.h"
#include "cli/phonometrica/Commands.h"

namespace {

constexpr COptionRule kOwnOptions[] = {
    {"--input", nullptr, true, "input device name (first input when not given)"},
    {"--output", nullptr, true, "output device name (the default output when not given)"},
    {"--fmin", nullptr, true, "start frequency in Hz (20)"},
    {"--fmax", nullptr, true, "end frequency in Hz (20000)"},
    {"--gain-db", nullptr, true, "input gain in dB (0)"},
    {"--fast", nullptr, false, "let the simulated devices run as fast as possible"},
    {"--csv", nullptr, true, "file for the response points (- for standard output)"},
    {"--raw", nullptr, true, "file for the recording: raw signed 16-bit little-endian"},
    {"--wav", nullptr, true, "file for the recording as WAV with its tags, as Save Audio File writes it"},
    {"--response", nullptr, true, "file for the deconvolved response: frequency_hz,level_db,phase_deg"},
    {"--response-gate", nullptr, true, "gate of --response in ms after the impulse response's peak"},
    {"--repeat", nullptr, true,
     "sweeps played back to back, 1 to 8 (1): the points come from the first, --response averages them all"},
    {"--reference-channel", nullptr, true,
     "1 or 2: the input channel a cable from the output feeds (the electrical reference; the other channel is the "
     "microphone): the response is divided by it, the delay from the output to the microphone reported in ms and in "
     "m at 343 m/s, and --wav keeps both channels (the simulated devices carry it on 2)"},
    {"--force", nullptr, false, "replace outputs that are read-only to you"},
};
// The full option table: this command's own options together with CGraphOutput's graph options.
constexpr auto kOptions = CGraphOutput::WithOptions(kOwnOptions);

constexpr const char* kCommand = "measure";
constexpr int kRangeRuleRounds = 4;  // each round settles one end
constexpr int kProgressWidth = 30;
// The progress bar is redrawn at this period.
constexpr auto kProgressPeriod = std::chrono::milliseconds(100);

// Each absent option keeps its current value, because the setting is passed as its own default.
// The && stops at the first malformed number, and only that failure makes the function return
// false.
bool ReadSettings(COptionParser& parser, CMeasureSession::CSettings& settings) {
  settings.m_input = parser.Text("--input", "");
  settings.m_output = parser.Text("--output", "");
  settings.m_fast = parser.Has("--fast");
  double reference = 0.0;
  const bool read = parser.Number("--fmin", settings.m_fMin, settings.m_fMin) &&
                    parser.Number("--fmax", settings.m_fMax, settings.m_fMax) &&
                    parser.Number("--gain-db", settings.m_gainDb, settings.m_gainDb) &&
                    parser.Number("--reference-channel", reference, reference);
  // Anything but 1 or 2 is refused by the caller.
  const bool valid = !parser.Has("--reference-channel") || reference == 1.0 || reference == 2.0;
  // An absent option leaves 0, meaning no reference. A given value other than 1 or 2 (for example
  // 1.5) becomes -1, which the caller turns into a usage error.
  settings.m_referenceChannel = valid ? static_cast<int32_t>(reference) : -1;
  return read;
}

// The range as the window would measure it: its step rule applied until it holds.
void ApplyRangeRule(CMeasureSession::CSettings& settings) {
  CDisplayRange range;
  range.m_fMin = settings.m_fMin;
  range.m_fMax = settings.m_fMax;
  // The loop body is empty: each pass calls ValidateRange, which may adjust range. It stops when
  // ValidateRange returns nonzero or after kRangeRuleRounds calls.
  for (int round = 0; round < kRangeRuleRounds && range.ValidateRange() == 0; ++round) {
  }
  // The note is printed only when the rule moved an end. The settings take the range either way.
  if (range.m_fMin != settings.m_fMin || range.m_fMax != settings.m_fMax) {
    std::fprintf(
        stderr, "phonometrica-cli measure: %g Hz to %g Hz is not a range the window offers; measuring %g Hz to %g Hz\n",
        settings.m_fMin, settings.m_fMax, range.m_fMin, range.m_fMax);
  }
  settings.m_fMin = range.m_fMin;
  settings.m_fMax = range.m_fMax;
}

// Every output path goes into one plan and is checked before any sweep is played, so a refused
// path costs no measurement.
bool CheckFiles(const COptionParser& parser, const CGraphOutput& output, std::string& message) {
  CFilePlan plan;
  CFileChecks::AddGraphFiles(plan, output);
  // The text outputs take "-" for standard output; the recordings are files.
  constexpr auto kText = CFileReplace::EDash::StandardOutput;
  constexpr auto kFile = CFileReplace::EDash::File;
  // --raw and --wav are binary, so a "-" given to them names a file called "-".
  const std::pair<const char*, CFileReplace::EDash> outputs[] = {
      {"--csv", kText}, {"--raw", kFile}, {"--wav", kFile}, {"--response", kText}};
  for (const auto& [option, dash] : outputs) {
    if (const char* path = parser.Text(option); path != nullptr) {
      plan.Output(path, option, dash);
    }
  }
  return plan.Check(message);
}

// A one-line bar on a terminal while the points come in.
class CProgress {
 public:
  CProgress(const CMeasureSession& session, const CMeasureSession::CSettings& settings)
      : m_session(session), m_settings(settings) {
    // The bar is drawn only when stderr is a terminal, which keeps redirected logs free of
    // carriage-return redraws.
    if (::isatty(STDERR_FILENO) != 0) {
      m_thread = std::thread([this] { Show(); });
    }
  }
  // The done flag is set before the join so the loop ends. The line is cleared only after the
  // join, so no redraw can follow the clearing.
  ~CProgress() {
    if (m_thread.joinable()) {
      m_done.store(true);
      m_thread.join();
      std::fprintf(stderr, "\r\033[K");
    }
  }

 private:
  void Show() {
    while (!m_done.load()) {
      const int32_t points = m_session.PointCount();
      // The number of marks grows from 0 toward kProgressWidth as points approach
      // ResponseCurve::kMaxPoints; half of kMaxPoints gives 15 marks. The precision in the format
      // prints that many characters of the 30-character literal.
      const int filled = points * kProgressWidth / ResponseCurve::kMaxPoints;
      // This is the frequency of the newest point, at index points - 1.
      const double reached =
          points > 0 ? ResponseCurve::PointFrequency(m_settings.m_fMin, m_settings.m_fMax, points - 1) : 0.0;
      std::fprintf(stderr, "\r[%-*.*s] %7.0f Hz, %4d points", kProgressWidth, filled, "##############################",
                   reached, points);
      std::fflush(stderr);
      // done is checked once per period, so the destructor can wait up to about 100 ms.
      std::this_thread::sleep_for(kProgressPeriod);
    }
  }

  // References only: the session and settings must outlive this object.
  const CMeasureSession& m_session;
  const CMeasureSession::CSettings& m_settings;
  std::atomic<bool> m_done{false};
  std::thread m_thread;
};

// The measured points into curve (corrected when calibrated), the CSV from it
// (the points before the cut, and the cut's note, when cut) and the recording.
bool WriteResults(const CMeasureSession& session, const CMeasureSession::CSettings& settings, ResponseCurve& curve,
                  const char* csv, const char* raw, const CPointsCsv::CCut* cut = nullptr) {
  // The graph's points are copied into curve first, so the CSV and every later output read the
  // same points.
  CCurveOutputs::Take(session.Graph(), curve);
  std::string error;
  if (csv != nullptr && !CPointsCsv::WriteFile(csv, settings.m_fMin, settings.m_fMax, curve, error, cut)) {
    // Returns false unless Report itself returns 0.
    return CCommandLine::Report(kCommand, error, 1) == 0;
  }
  const CMeasurementSession& audio = session.Session();
  if (raw != nullptr && !CRawSamples::WriteFile(raw, audio.Recording(), audio.SavedLength(), error)) {
    return CCommandLine::Report(kCommand, error, 1) == 0;
  }
  return true;
}

// A measurement cut short, or not made: why, then what was measured before the
// cut (the points, the recording, tagged partial) and which outputs were not
// written, since a partial measurement is never drawn or analysed as a whole
// one. The exit status: 1.
int WriteCut(const COptionParser& parser, const CGraphOutput& output, const CMeasureSession& session,
             const CMeasureSession::CSettings& settings, ResponseCurve& curve, const CPointsCsv::CCut& cut) {
  // The reason always comes first on stderr.
  std::fprintf(stderr, "phonometrica-cli measure: %s\n", cut.m_reason.c_str());
  const bool measured = session.PointCount() > 0;
  std::string skipped;
  const auto skip = [&skipped](const std::string& path) {
    if (!path.empty()) skipped += (skipped.empty() ? "" : ", ") + path;
  };
  // With at least one point, the partial CSV and raw recording are written, and their failures are
  // not reported separately since the exit status is 1 anyway. The WAV is saved as partial, with
  // the time of the cut point.
  if (measured) {
    WriteResults(session, settings, curve, parser.Text("--csv"), parser.Text("--raw"), &cut);
    if (const char* wav = parser.Text("--wav"); wav != nullptr) {
      CWaveFiles::SavePartial(wav, session.Session(), settings.m_fMin, settings.m_fMax,
                              CHealthWarnings::PointSeconds(cut.m_point));
    }
  } else {
    for (const char* option : {"--csv", "--raw", "--wav"}) {
      // A default of "" turns an absent option into an empty path, which skip ignores.
      skip(parser.Text(option, ""));
    }
  }
  // The graph outputs and --response are listed whenever they were asked for, because a cut
  // measurement is never drawn or analysed.
  skip(output.PicturePath());
  skip(output.PdfPath());
  skip(parser.Text("--response", ""));
  if (!skipped.empty()) {
    std::fprintf(stderr, "phonometrica-cli measure: not written, as the measurement %s: %s\n",
                 measured ? "was cut short" : "was not made", skipped.c_str());
  }
  return 1;
}

// Reports dropouts and clipping on stderr; true when there were any.
bool ReportHealth(const CMeasureSession& session) {
  const std::vector<std::string> warnings = session.HealthWarnings();
  for (const std::string& warning : warnings) {
    std::fprintf(stderr, "phonometrica-cli measure: %s\n", warning.c_str());
  }
  return !warnings.empty();
}

// Another measurement on the same devices, or any other sweep played during
// this one, leaves its sweep in the recording: said on stderr; true when found.
bool ReportIntruder(const CMeasureSession& session, const CMeasureSession::CSettings& settings) {
  const CMeasurementSession& audio = session.Session();
  // Examine checks the saved part of the recording against the range and repeat count of the
  // sweeps that were played. Describe gives text, which is empty when nothing was found.
  const std::string intruder = SweepIntegrity::Describe(SweepIntegrity::Examine(
      audio.Recording(), audio.SavedLength(), settings.m_fMin, settings.m_fMax, settings.m_repeat));
  if (!intruder.empty()) std::fprintf(stderr, "phonometrica-cli measure: %s\n", intruder.c_str());
  return !intruder.empty();
}

}  // namespace

// Runs every check (options, range, gate, output paths, calibration) before the sweep. It then
// measures, and writes either the cut outputs or the full results, the WAV, the precise response,
// the summary, and the health and intruder notes.
int RunMeasureCommand(int argc, char** argv) {
  COptionParser parser(kOptions.data(), kOptions.size());
  const int parsed = CCommandLine::Parse(parser, kCommand, "[options]", argc, argv);
  if (parsed != 0) {
    return parsed == CCommandLine::kHandled ? 0 : parsed;
  }
  CMeasureSession::CSettings settings;
  if (!ReadSettings(parser, settings)) {
    return CCommandLine::Fail(kCommand, parser);
  }
  // -1 is the value ReadSettings gives a --reference-channel that is neither 1 nor 2.
  if (settings.m_referenceChannel < 0) {
    return CCommandLine::Report(kCommand,
                                "--reference-channel wants 1 or 2, the input channel the output's cable feeds",
                                CCommandLine::kUsageError);
  }
  std::string repeatProblem;
  if (!CCommandLine::ReadRepeat(parser, settings.m_repeat, repeatProblem)) {
    return CCommandLine::Report(kCommand, repeatProblem, CCommandLine::kUsageError);
  }
  std::string gainProblem;
  if (!CCommandLine::CheckGain(settings.m_gainDb, gainProblem)) {
    return CCommandLine::Report(kCommand, gainProblem, CCommandLine::kUsageError);
  }
  std::string message;
  // The range is validated before the range rule is applied, so the rule only ever adjusts an
  // accepted range.
  if (!CCommandLine::CheckRange(settings.m_fMin, settings.m_fMax, message)) {
    return CCommandLine::Report(kCommand, message, CCommandLine::kUsageError);
  }
  ApplyRangeRule(settings);
  double responseGateMs = 0.0;
  if (!parser.Number("--response-gate", 0.0, responseGateMs)) {
    return CCommandLine::Fail(kCommand, parser);
  }
  if (!CCommandLine::CheckGate("--response-gate", responseGateMs, true, message)) {
    return CCommandLine::Report(kCommand, message, CCommandLine::kUsageError);
  }
  CGraphOutput output;
  if (!output.Read(parser)) {
    return CCommandLine::Report(kCommand, output.Error(), CCommandLine::kUsageError);
  }
  if (!CheckFiles(parser, output, message)) {
    return CCommandLine::Report(kCommand, message, CCommandLine::kUsageError);
  }
  // The calibration is read before the measurement: a refused file costs no sweep.
  static ResponseCurve curve;
  // The calibration is loaded into the same curve that later takes the points, which is how the
  // points come out corrected.
  if (output.Calibrated() && !output.Calibrate(settings.m_fMin, settings.m_fMax, curve)) {
    return CCommandLine::Report(kCommand, output.Error(), CCommandLine::kRefusedInput);
  }
  CCommandLine::Warn(kCommand, output.Warnings());
  CMeasureSession session(settings);
  {
    // The block ends right after Run, so the bar is joined and cleared before any result or
    // warning is printed.
    const CProgress progress(session, settings);
    session.Run();
  }
  CPointsCsv::CCut cut;
  // A cut ends the command here with status 1; none of the full outputs below are written.
  if (session.FindCut(cut)) {
    return WriteCut(parser, output, session, settings, curve, cut);
  }
  if (!WriteResults(session, settings, curve, parser.Text("--csv"), parser.Text("--raw")) ||
      !CCurveOutputs::Write(kCommand, output, curve, settings.m_fMin, settings.m_fMax, "", "Phonometrica", nullptr)) {
    return 1;
  }
  const char* wav = parser.Text("--wav");
  const int16_t* reference = session.Session().ReferenceRecording();
  // A reference that was asked for but not received only warns. The measurement goes on, and the
  // WAV and the response get a null reference.
  if (settings.m_referenceChannel > 0 && reference == nullptr) {
    CCommandLine::Warn(kCommand, {"the input gave one channel: no reference was recorded"});
  }
  if (wav != nullptr && !CWaveFiles::SaveMeasurement(wav, session.Session(), session.Graph(), settings.m_fMin,
                                                     settings.m_fMax, settings.m_repeat, reference)) {
    return 1;
  }
  // The precise analysis of the same recording, beside the live curve; with a
  // reference, at least its delay.
  const char* response = parser.Text("--response");
  // The precise analysis runs when --response is given or when a reference exists, because the
  // delay is reported only from here.
  if (response != nullptr || reference != nullptr) {
    const CCalibrationPoints* calibration = output.Calibrated() ? &curve.CalibrationPoints() : nullptr;
    const int status =
        WriteSweepResponse(session.Session().Recording(), session.Session().SavedLength(), settings.m_fMin,
                           settings.m_fMax, response, responseGateMs, calibration, settings.m_repeat, reference);
    if (status != 0) {
      return status;
    }
  }
  // With the points on standard output, the summary goes beside the messages.
  const char* csv = parser.Text("--csv");
  // When the CSV goes to standard output ("-"), the summary moves to stderr so standard output
  // holds only CSV.
  FILE* summary = csv != nullptr && std::strcmp(csv, CFileReplace::kStandardOutput) == 0 ? stderr : stdout;
  std::fprintf(summary, "%d points from %g Hz to %g Hz, %d recorded samples%s\n", session.PointCount(), settings.m_fMin,
               settings.m_fMax, session.Session().SavedLength(), session.Simulated() ? " (simulated devices)" : "");
  // Written all the same, but not to be trusted.
  const bool unhealthy = ReportHealth(session);
  return ReportIntruder(session, settings) || unhealthy ? CCommandLine::kSuspectResult : 0;
}
