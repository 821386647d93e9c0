// phonometrica-cli response: a saved recording checked as analyse does, its
// sweep deconvolved into the impulse response, the response with phase on
// exact frequencies, gated, smoothed and calibrated, and the distortion.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>

#include "analysis/CClockDrift.h"
#include "analysis/CFftPlans.h"
#include "analysis/CResponseBuilder.h"
#include "analysis/CResponseText.h"
#include "analysis/CSweepDeconvolver.h"
#include "analysis/CSweepSeries.h"
#include "analysis/project/MeasurementProject.h"
#include "analysis/project/MemoryFile.h"
#include "calibration/CalibrationFile.h"
#include "cli/phonometrica/CCommandLine.h"
#include "cli/phonometrica/CGraphHelper.h"
#include "cli/phonometrica/CGraphOutput.h"
#include "cli/phonometrica/CRecordingResponse.h"
#include "cli/phonometrica/CResponseDrawing.h"
#include "cli/phonometrica/CResponseViews.h"
#include "cli/phonometrica/CWaveFiles.h"
#include "cli/phonometrica/Commands.h"
#include "common/CUtil.h"
#include "common/picture/CFileKind.h"
#include "common/picture/CFilePlan.h"
#include "common/picture/CFileReplace.h"
#include "wave/CRecordingFile.h"

namespace {

// The fractions --smooth accepts; ReadSmoothing matches the text "1/N" against each N and stores
// that N as the smoothing.
constexpr int32_t kSmoothings[] = {1, 3, 6, 12, 24, 48};
// Upper bound for --points; ReadRequest also wants a whole number of at least 2.
constexpr int32_t kMaxPoints = 100000;
// Upper bound for --ppo; ReadRequest also wants a whole number of at least 1.
constexpr int32_t kMaxPerOctave = 960;
// The text outputs take "-" for standard output; the impulse response and the
// picture are always files.
constexpr auto kText = CFileReplace::EDash::StandardOutput;
constexpr auto kFile = CFileReplace::EDash::File;

// Each rule gives the long option, an optional short alias, whether it takes a value, and its help
// text; --correct-drift and --force are bare flags.
constexpr COptionRule kOptions[] = {
    {"--fmin", nullptr, true, "start frequency in Hz (from the recording's title)"},
    {"--fmax", nullptr, true, "end frequency in Hz (from the recording's title)"},
    {"--csv", nullptr, true,
     "file for the response: frequency_hz,level_db,phase_deg (standard output when no file is asked)"},
    {"--frd", nullptr, true, "file for the response as FRD text: frequency level phase"},
    {"--ir", nullptr, true, "file for the impulse response: 32-bit float mono WAV at 48 kHz, peak at 10 ms"},
    {"--ir-length", nullptr, true, "length of the impulse response file in ms (500)"},
    {"--gate", nullptr, true, "window on the impulse response, ms after its peak (ungated when not given)"},
    {"--smooth", nullptr, true, "fractional-octave smoothing: 1/1, 1/3, 1/6, 1/12, 1/24 or 1/48"},
    {"--points", nullptr, true, "this many log-spaced points over the range"},
    {"--ppo", nullptr, true, "points per octave (48)"},
    {"--calib", nullptr, true, "subtract a calibration file: a path, or a name in the calibration directory"},
    {"--distortion", nullptr, true, "file for the harmonics: frequency_hz,fundamental_db,h2_dbc..h5_dbc,thd_percent"},
    {"--png", nullptr, true, "picture of level and phase (FILE.png)"},
    {"--svg", nullptr, true, "picture of level and phase as SVG (FILE.svg)"},
    {"--group-delay", nullptr, true,
     "file for the group delay from the peak: frequency_hz,group_delay_ms (a picture for FILE.png or FILE.svg)"},
    {"--minimum-phase", nullptr, true,
     "file for the minimum phase from the level, the excess phase and their group delays (CSV, PNG or SVG)"},
    {"--minimum-phase-band", nullptr, true, "LO:HI, the band in Hz whose level the minimum phase is taken from"},
    {"--csd", nullptr, true, "file for the cumulative spectral decay (waterfall): CSV, PNG or SVG"},
    {"--csd-window", nullptr, true, "ms after the peak where every slice ends (the gate, or 20 ungated)"},
    {"--csd-slices", nullptr, true, "number of slices (30)"},
    {"--csd-step", nullptr, true, "ms between slices (the slices span the first 60 % of the window)"},
    {"--spectrogram", nullptr, true, "file for the spectrogram of the impulse response: CSV, PNG or SVG"},
    {"--measurement", nullptr, true,
     "FILE is an Analysis window project: the measurement of this name, with its calibration unless --calib"},
    {"--correct-drift", nullptr, false, "resample the recording onto the playback clock before the analysis"},
    {"--repeat", nullptr, true,
     "the sweeps the recording holds, averaged (from its tags, else counted); 1 analyses the first alone"},
    {"--force", nullptr, false,
     "skip the length and artist checks (mono 16-bit 48000 Hz still needed); replace outputs that are read-only to "
     "you"},
};

// Everything the options ask for, filled by ReadRequest and then read by CheckFiles, WriteOutputs
// and Respond; an empty path string means that output was not asked for.
struct CRequest {
  CResponseOptions m_options;
  std::string m_csv, m_frd, m_ir, m_distortion, m_png, m_svg, m_calib;
  double m_irLengthMs = CResponseBuilder::kIrLengthMs;
  CResponseViews m_views;
  bool m_correctDrift = false;
  bool m_summaryOnly = false;  // no file and nothing on standard output: the summary line alone
  // A measurement examines its own recording for another sweep beside its own.
  bool m_examineSweeps = true;
};

// Stores the message and returns false, so a caller can refuse in one statement with `return
// Fail(...)`.
bool Fail(std::string& error, const std::string& message) {
  error = message;
  return false;
}

// The recording, a calibration file given by path and every output, before any work.
bool CheckFiles(const char* recording, const CRequest& r, std::string& message) {
  // Every input and output is gathered into one plan and checked together, so a bad or unwritable
  // path is refused before any deconvolution runs; `recording` is null when measure checks its CSV
  // alone.
  CFilePlan plan;
  if (recording != nullptr) plan.Input(recording, "the recording");
  // Only a --calib value that looks like a path is checked as an input here; a bare name is found
  // later by LoadCalibration in the calibration directory.
  if (!r.m_calib.empty() && CGraphOutput::IsCalibrationPath(r.m_calib)) plan.Input(r.m_calib, "--calib");
  // Each output with its option name for messages and how "-" is treated; text outputs may go to
  // standard output, while the WAV and pictures may not.
  const std::tuple<const std::string*, const char*, CFileReplace::EDash> outputs[] = {
      {&r.m_csv, "--csv", kText}, {&r.m_frd, "--frd", kText},
      {&r.m_ir, "--ir", kFile},   {&r.m_distortion, "--distortion", kText},
      {&r.m_png, "--png", kFile}, {&r.m_svg, "--svg", kFile}};
  for (const auto& [path, option, dash] : outputs) {
    if (!path->empty()) plan.Output(*path, option, dash);
  }
  // The view options (group delay, minimum phase, CSD, spectrogram) add their own outputs to the
  // same plan.
  r.m_views.Plan(plan);
  return plan.Check(message);
}

// Null text means --smooth was not given, and the fraction keeps its default; only the exact text
// "1/N" matches, so "1/03" or " 1/3" are refused.
bool ReadSmoothing(const char* text, int32_t& fraction, std::string& error) {
  if (text == nullptr) return true;
  for (const int32_t n : kSmoothings) {
    if (std::string(text) == "1/" + std::to_string(n)) {
      fraction = n;
      return true;
    }
  }
  return Fail(error, std::string("--smooth wants 1/1, 1/3, 1/6, 1/12, 1/24 or 1/48, not ") + text);
}

// Reads the numbers first, then their ranges, then the paths and the name endings, and the views
// last; the first problem found is returned in `error`.
bool ReadRequest(COptionParser& parser, CRequest& r, std::string& error) {
  // Zero means not given for the gate (ungated) and for points (use points per octave); 48 is the
  // --ppo default.
  double gate = 0.0, points = 0.0, ppo = 48.0;
  if (!parser.Number("--gate", 0.0, gate) || !parser.Number("--points", 0.0, points) ||
      !parser.Number("--ppo", 48.0, ppo) ||
      !parser.Number("--ir-length", CResponseBuilder::kIrLengthMs, r.m_irLengthMs)) {
    return Fail(error, parser.Error());
  }
  if (parser.Has("--gate") && !CCommandLine::CheckGate("--gate", gate, false, error)) return false;
  if (parser.Has("--points") && parser.Has("--ppo")) return Fail(error, "--points and --ppo exclude each other");
  // The negated range test also refuses NaN; for example 2.5 fails the floor comparison.
  if (parser.Has("--points") && !(points >= 2 && points <= kMaxPoints && points == std::floor(points))) {
    return Fail(error, "--points wants a whole number from 2 to 100000");
  }
  // Checked even when --ppo is absent, where the default 48 passes.
  if (!(ppo >= 1 && ppo <= kMaxPerOctave && ppo == std::floor(ppo))) {
    return Fail(error, "--ppo wants a whole number from 1 to 960");
  }
  // The impulse file puts kIrOffsetMs before the peak, so the length after it is capped at
  // kIrMaxMs minus that offset.
  if (!(r.m_irLengthMs >= 1.0 && r.m_irLengthMs <= CResponseBuilder::kIrMaxMs - CResponseBuilder::kIrOffsetMs)) {
    return Fail(error, "--ir-length wants 1 to 990 ms");
  }
  r.m_options.m_gateMs = gate;
  // The casts are exact because both values were checked to be whole numbers; points stays 0 when
  // --points was not given.
  r.m_options.m_points = static_cast<int32_t>(points);
  r.m_options.m_pointsPerOctave = static_cast<int32_t>(ppo);
  if (!ReadSmoothing(parser.Text("--smooth"), r.m_options.m_smoothing, error)) return false;
  r.m_csv = parser.Text("--csv", "");
  r.m_frd = parser.Text("--frd", "");
  r.m_ir = parser.Text("--ir", "");
  r.m_distortion = parser.Text("--distortion", "");
  r.m_png = parser.Text("--png", "");
  r.m_svg = parser.Text("--svg", "");
  r.m_correctDrift = parser.Has("--correct-drift");
  r.m_calib = parser.Text("--calib", "");
  // Harmonic distortion is computed only when a file for it was asked for.
  r.m_options.m_distortion = !r.m_distortion.empty();
  if (!r.m_ir.empty() && !CWaveFiles::IsWavName(r.m_ir.c_str())) return Fail(error, "--ir needs a .wav file name");
  // The name must end in the extension its option draws, so "--png out.svg" is refused.
  for (const auto& [path, ending] : {std::pair{&r.m_png, "png"}, std::pair{&r.m_svg, "svg"}}) {
    if (!path->empty() && !CResponseViews::HasEnding(*path, (std::string(".") + ending).c_str()))
      return Fail(error, std::string("--") + ending + " needs a ." + ending + " file name");
  }
  // The views get the gate so their own defaults can follow it, such as the CSD window that ends
  // at the gate.
  return r.m_views.Read(parser, gate, error);
}

// The files asked for; false after a message naming the one that failed.
bool WriteOutputs(const char* command, const CRequest& r, const CDeconvolution& d, const CResponse& response,
                  const std::string& title, const CResponseDrawing* drawing) {
  // Filled by CFileReplace::Write; `failed` reports that text, or "cannot write PATH" when the
  // writer left it empty, and every failure gives status 1.
  std::string error;
  const auto failed = [command, &error](const std::string& path) {
    CCommandLine::Report(command, error.empty() ? "cannot write " + path : error, 1);
    return false;
  };
  // With no output file of any kind asked for, the response CSV goes to standard output; measure's
  // summary-only run skips even that.
  const bool anyFile = !r.m_csv.empty() || !r.m_frd.empty() || !r.m_ir.empty() || !r.m_distortion.empty() ||
                       !r.m_png.empty() || !r.m_svg.empty() || r.m_views.Any();
  if (!anyFile && !r.m_summaryOnly && !CResponseText::WriteCsv(stdout, response)) return failed("the response");
  if (!r.m_csv.empty() && !CFileReplace::Write(
                              r.m_csv, kText, [&](FILE* f) { return CResponseText::WriteCsv(f, response); }, error)) {
    return failed(r.m_csv);
  }
  if (!r.m_frd.empty() && !CFileReplace::Write(
                              r.m_frd, kText, [&](FILE* f) { return CResponseText::WriteFrd(f, response); }, error)) {
    return failed(r.m_frd);
  }
  if (!r.m_distortion.empty() &&
      !CFileReplace::Write(
          r.m_distortion, kText, [&](FILE* f) { return CResponseText::WriteDistortion(f, response); }, error)) {
    return failed(r.m_distortion);
  }
  // Built only when asked for, from the deconvolution with the same gate and the requested length
  // after the peak.
  if (!r.m_ir.empty()) {
    const std::vector<double> impulse = CResponseBuilder::ImpulseFile(d, r.m_options.m_gateMs, r.m_irLengthMs);
    if (!CFileReplace::Write(
            r.m_ir, kFile, [&](FILE* f) { return CResponseText::WriteFloatWave(f, impulse); }, error)) {
      return failed(r.m_ir);
    }
  }
  // `drawing` is dereferenced here. RunResponse hands any run that asks for a picture to the graph
  // helper, which supplies a drawing, so these paths are empty whenever it is null.
  for (const std::string* picture : {&r.m_png, &r.m_svg}) {
    if (!picture->empty() && !drawing->m_plot(response, title, *picture, error)) {
      CCommandLine::Report(command, error, 1);
      return false;
    }
  }
  if (r.m_views.Any() &&
      !r.m_views.Write(d, response, r.m_options.m_gateMs, r.m_options.m_calibration, title, drawing, error)) {
    CCommandLine::Report(command, error, 1);
    return false;
  }
  return true;
}

// The work shared by response and measure --response: samples to files.
int Respond(const char* command, const CRecordingChannels& channels, double fMin, double fMax, CRequest& r,
            const std::string& title, const CResponseDrawing* drawing) {
  // Deconvolves the recording, builds the response, writes the files and then prints one summary
  // line on stderr; the suspicion checks come only after the outputs exist.
  CRecordingResponse recording;
  // A recording that Deconvolve refuses gives kRefusedInput.
  if (!recording.Deconvolve(command, title, channels, fMin, fMax, r.m_correctDrift)) return CCommandLine::kRefusedInput;
  const CDeconvolution& d = recording.Result();
  const double driftPpm = recording.DriftPpm();
  const bool correct = recording.DriftCorrected();
  CResponse response;
  CResponseBuilder::Build(d, r.m_options, response);
  response.m_notes = recording.Notes();
  // A failed write returns 1 before the summary line is printed.
  if (!WriteOutputs(command, r, d, response, title, drawing)) return 1;
  // The delay is shown both in samples and in ms (samples × 1000 / kRate); for example, 96 samples
  // at 48000 Hz print as 2.000 ms.
  std::fprintf(stderr, "%zu points from %g Hz to %g Hz, delay %lld samples (%.3f ms), peak %.1f dB above the noise",
               response.m_frequency.size(), response.m_frequency.front(), response.m_frequency.back(),
               static_cast<long long>(d.m_delay), d.m_delay * 1000.0 / CDeconvolution::kRate, d.m_peakToNoiseDb);
  // The frequency above which the gated response holds is printed only when a gate was set.
  if (r.m_options.m_gateMs > 0.0) std::fprintf(stderr, ", gated: reliable above %g Hz", response.m_reliableFromHz);
  if (d.m_clippedSamples > 0) std::fprintf(stderr, ", %d samples at full scale", d.m_clippedSamples);
  std::fputs(recording.Summary().c_str(), stderr);
  // For example, a drift of −0.04 ppm rounds to −0.0, and adding 0.0 gives +0.0, so %+.1f prints
  // "+0.0".
  const double shownPpm = std::round(driftPpm * 10.0) / 10.0 + 0.0;  // no "-0.0"
  // A non-finite drift is left out of the line.
  if (std::isfinite(driftPpm))
    std::fprintf(stderr, ", clock drift %+.1f ppm%s", shownPpm, correct ? " (corrected)" : "");
  std::fprintf(stderr, "\n");
  // A recording that holds another sweep beside its own makes the result suspect, and the files
  // are already written; this check runs before the drift check, so only one of the two is
  // reported.
  if (r.m_examineSweeps) {
    if (const std::string intruder = recording.Intruder(channels, fMin, fMax); !intruder.empty()) {
      std::fprintf(stderr, "phonometrica-cli %s: %s: %s\n", command, title.c_str(), intruder.c_str());
      return CCommandLine::kSuspectResult;
    }
  }
  // An uncorrected drift beyond kWarnPpm also gives kSuspectResult; a corrected drift never does.
  if (!correct && std::abs(driftPpm) > CClockDrift::kWarnPpm) {
    std::fprintf(stderr,
                 "phonometrica-cli %s: %s: the capture clock runs %+.1f ppm apart from the playback clock: the "
                 "phase and group delay drift across the sweep (--correct-drift resamples the recording first)\n",
                 command, title.c_str(), shownPpm);
    return CCommandLine::kSuspectResult;
  }
  return 0;
}

}  // namespace

// `drawing` is null in phonometrica-cli itself and set when the graph helper runs the whole
// command.
int RunResponse(int argc, char** argv, const CResponseDrawing* drawing) {
  constexpr const char* kCommand = "response";
  COptionParser parser(kOptions, std::size(kOptions));
  const std::string synopsis =
      "FILE.wav|PROJECT --measurement NAME [--csv FILE|-] [--frd FILE|-] [--ir FILE.wav [--ir-length MS]] [--gate MS] "
      "[--smooth 1/N] "
      "[--points N | --ppo N] [--calib NAME_OR_PATH] [--distortion FILE.csv|-] [--png FILE] [--svg FILE] " +
      std::string(CResponseViews::kUsage) + " [--correct-drift] [--repeat N] [--force]   (-- ends the options)";
  const int parsed = CCommandLine::Parse(parser, kCommand, synopsis.c_str(), argc, argv, 1);
  // kHandled, such as a help request, exits 0; any other nonzero status from parsing is returned
  // as it is.
  if (parsed != 0) return parsed == CCommandLine::kHandled ? 0 : parsed;
  if (parser.Operands().empty()) return CCommandLine::Report(kCommand, "no file given", CCommandLine::kUsageError);
  const char* path = parser.Operands()[0].c_str();
  CRequest request;
  std::string error;
  if (!ReadRequest(parser, request, error)) return CCommandLine::Report(kCommand, error, CCommandLine::kUsageError);
  // A picture needs the drawing helper: the whole command runs there, so this
  // process never loads Qt.
  const bool needsDrawing = !request.m_png.empty() || !request.m_svg.empty() || request.m_views.NeedsDrawing();
  // The whole command line is handed to the helper, which then runs this function with a drawing;
  // a negative status means the helper itself could not be run.
  if (drawing == nullptr && needsDrawing) {
    const int status = CGraphHelper::RunCommand(kCommand, argc, argv, error);
    return status >= 0 ? status : CCommandLine::Report(kCommand, error, 1);
  }
  // With --measurement, `path` is still the project file here, and it is checked as the input.
  if (!CheckFiles(path, request, error)) return CCommandLine::Report(kCommand, error, CCommandLine::kRefusedInput);
  // A one-shot process with no other thread yet (measure, whose device
  // threads may still be winding down, and the drawing helper, whose Qt
  // threads may be running, go without).
  if (drawing == nullptr) CFftPlans::AdviseHugePages();
  // A measurement of a project: its recording (and calibration) read from
  // memory as if from its own files.
  MeasurementProject project;
  const ProjectMeasurement* measurement = nullptr;
  // Both stay alive until this function returns: `path` is later pointed at the recording's Path()
  // string, and the calibration is loaded from the other's path.
  std::unique_ptr<MemoryFile> recording, projectCalibration;
  // The file name without its extension names the recording in messages and pictures; a project
  // measurement uses its own name instead.
  std::string title = CUtil::StripExtension(CUtil::FileTitle(path));
  if (const char* name = parser.Text("--measurement"); name != nullptr) {
    if (!project.Load(path, error)) return CCommandLine::Report(kCommand, error, CCommandLine::kRefusedInput);
    measurement = project.Find(name);
    if (measurement == nullptr)
      return CCommandLine::Report(kCommand, std::string("no measurement \"") + name + "\" in " + path,
                                  CCommandLine::kRefusedInput);
    recording = std::make_unique<MemoryFile>(measurement->m_recording);
    if (!measurement->m_calibrationFile.empty())
      projectCalibration = std::make_unique<MemoryFile>(measurement->m_calibrationFile);
    // A MemoryFile that is not Valid is reported as lack of memory, for the recording or for its
    // calibration.
    if (!recording->Valid() || (projectCalibration != nullptr && !projectCalibration->Valid()))
      return CCommandLine::Report(kCommand, "not enough memory for " + std::string(name), 1);
    path = recording->Path().c_str();
    title = name;
  }
  CalibrationFile calibration;
  // A project's own calibration applies only when --calib is absent; --calib replaces it.
  if (request.m_calib.empty() && projectCalibration != nullptr) {
    if (!calibration.Load(projectCalibration->Path()))
      return CCommandLine::Report(kCommand, title + ": its calibration file is refused", CCommandLine::kRefusedInput);
    // The options hold a pointer into `calibration`, which outlives the Respond call below.
    request.m_options.m_calibration = &calibration.Points();
  }
  if (!request.m_calib.empty()) {
    std::string microphone;
    // Calibration names are looked up relative to the program directory the helper was given;
    // outside the helper an empty directory is passed.
    if (!CGraphOutput::LoadCalibration(request.m_calib, drawing != nullptr ? drawing->m_programDir : "", calibration,
                                       microphone, error)) {
      return CCommandLine::Report(kCommand, error, CCommandLine::kRefusedInput);
    }
    CCommandLine::Warn(kCommand, calibration.Warnings());
    request.m_options.m_calibration = &calibration.Points();
  }
  static CWave wave;
  CRecordingFile::CLoaded loaded;
  double fMin = 0.0;
  double fMax = 0.0;
  // A nonzero status means the recording was refused and already reported; on success fMin and
  // fMax hold the sweep's range.
  if (const int refused = CWaveFiles::LoadForAnalysis(kCommand, parser, path, wave, loaded, fMin, fMax)) {
    return refused;
  }
  CRecordingChannels channels;
  channels.m_microphone = loaded.samples.samples.get();
  // A reference channel is used only when the recording's layout says it holds one.
  channels.m_reference = loaded.layout.m_reference ? loaded.reference.data() : nullptr;
  channels.m_count = loaded.samples.count;
  // Left at 0 unless the tags name more than one sweep, while m_tagged keeps the tagged count as
  // it is; a given --repeat replaces m_sweeps.
  channels.m_sweeps = loaded.layout.m_sweeps > 1 ? loaded.layout.m_sweeps : 0;
  channels.m_tagged = loaded.layout.m_sweeps;
  if (parser.Has("--repeat") && !CCommandLine::ReadRepeat(parser, channels.m_sweeps, error))
    return CCommandLine::Report(kCommand, error, CCommandLine::kUsageError);
  return Respond(kCommand, channels, fMin, fMax, request, title, drawing);
}

// The entry for the plain command line, with no drawing.
int RunResponseCommand(int argc, char** argv) { return RunResponse(argc, argv, nullptr); }

// Plans only the CSV output, with no input, so measure can refuse a bad path before it records
// anything; the refusal is reported as measure's usage error.
bool CheckSweepResponseFile(const char* csv) {
  CRequest request;
  request.m_csv = csv;
  std::string error;
  if (!CheckFiles(nullptr, request, error)) {
    CCommandLine::Report("measure", error, CCommandLine::kUsageError);
    return false;
  }
  return true;
}

int WriteSweepResponse(const int16_t* samples, int32_t count, double fMin, double fMax, const char* csv, double gateMs,
                       const CCalibrationPoints* calibration, int32_t repeat, const int16_t* reference) {
  CRequest request;
  request.m_csv = csv != nullptr ? csv : "";
  // A null csv means no file and no CSV on standard output, only the summary line.
  request.m_summaryOnly = csv == nullptr;
  request.m_options.m_gateMs = gateMs;
  request.m_options.m_calibration = calibration;
  // The sweep examination for another sweep is skipped here, so only the drift check can make the
  // result suspect.
  request.m_examineSweeps = false;
  if (csv != nullptr && !CheckSweepResponseFile(csv)) return CCommandLine::kUsageError;
  // A drift is reported on stderr; the measurement's own summary still follows,
  // and its exit status stays the measurement's health.
  CRecordingChannels channels;
  channels.m_microphone = samples;
  channels.m_reference = reference;
  channels.m_count = count;
  channels.m_sweeps = repeat;
  // No picture is asked for here, so a null drawing is never dereferenced.
  const int status = Respond("measure", channels, fMin, fMax, request, "Phonometrica", nullptr);
  // A suspect drift has already been printed on stderr and does not become a failing exit status;
  // other statuses pass through.
  return status == CCommandLine::kSuspectResult ? 0 : status;
}
