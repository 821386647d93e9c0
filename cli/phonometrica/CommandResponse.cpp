// phonometrica-cli response: a saved recording checked as analyse does, its
// sweep deconvolved into the impulse response, the response with phase on
// exact frequencies, gated, smoothed and calibrated, and the distortion.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/CCalibrationCurve.h"
#include "analysis/CFftPlans.h"
#include "analysis/CResponseBuilder.h"
#include "analysis/CResponsePlot.h"
#include "analysis/CResponseText.h"
#include "analysis/CSweepDeconvolver.h"
#include "cli/phonometrica/CCommandLine.h"
#include "cli/phonometrica/CFileArgument.h"
#include "cli/phonometrica/CGraphOutput.h"
#include "cli/phonometrica/CReplacedFile.h"
#include "cli/phonometrica/CWaveFiles.h"
#include "cli/phonometrica/Commands.h"
#include "common/CUtil.h"
#include "wave/CRecordingFile.h"

namespace {

constexpr int kRefused = 2;
constexpr double kMaxGateMs = CResponseBuilder::kUngatedMs;
constexpr double kIrOffsetMs = 10.0;  // the impulse response file's peak lies here
constexpr double kMaxIrLengthMs = 1000.0;
constexpr double kDefaultIrLengthMs = 500.0;
constexpr int32_t kSmoothings[] = {1, 3, 6, 12, 24, 48};
constexpr int32_t kMaxPoints = 100000;
constexpr int32_t kMaxPerOctave = 960;

constexpr COptionSpec kOptions[] = {
    {"--fmin", nullptr, true, "start frequency in Hz (from the recording's title)"},
    {"--fmax", nullptr, true, "end frequency in Hz (from the recording's title)"},
    {"--csv", nullptr, true, "file for the response: frequency_hz,level_db,phase_deg (standard output when no file is asked)"},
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
    {"--force", nullptr, false, "skip the length and artist checks (mono 16-bit 48000 Hz still needed)"},
};

struct CRequest {
  CResponseOptions m_options;
  std::string m_csv, m_frd, m_ir, m_distortion, m_png, m_calib;
  double m_irLengthMs = kDefaultIrLengthMs;
};

bool Fail(std::string& error, const std::string& message) {
  error = message;
  return false;
}

// An output is refused before any work when it could not be written as a
// regular file: a directory, a device or a FIFO, or a missing directory.
bool CheckOutput(const std::string& path, const char* option, std::string& error) {
  if (path.empty()) return true;
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return Fail(error, std::string(option) + ": " + path + " is not a regular file");
  }
  const std::string::size_type slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return Fail(error, std::string(option) + ": no directory " + dir);
  }
  return true;
}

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

bool ReadRequest(COptionParser& parser, CRequest& r, std::string& error) {
  double gate = 0.0, points = 0.0, ppo = 48.0;
  if (!parser.Number("--gate", 0.0, gate) || !parser.Number("--points", 0.0, points) ||
      !parser.Number("--ppo", 48.0, ppo) || !parser.Number("--ir-length", kDefaultIrLengthMs, r.m_irLengthMs)) {
    return Fail(error, parser.Error());
  }
  if (parser.Has("--gate") && !(gate > 0.0 && gate <= kMaxGateMs)) {
    return Fail(error, "--gate wants a window from above 0 to 500 ms");
  }
  if (parser.Has("--points") && parser.Has("--ppo")) return Fail(error, "--points and --ppo exclude each other");
  if (parser.Has("--points") && !(points >= 2 && points <= kMaxPoints && points == std::floor(points))) {
    return Fail(error, "--points wants a whole number from 2 to 100000");
  }
  if (!(ppo >= 1 && ppo <= kMaxPerOctave && ppo == std::floor(ppo))) {
    return Fail(error, "--ppo wants a whole number from 1 to 960");
  }
  if (!(r.m_irLengthMs >= 1.0 && r.m_irLengthMs <= kMaxIrLengthMs - kIrOffsetMs)) {
    return Fail(error, "--ir-length wants 1 to 990 ms");
  }
  r.m_options.m_gateMs = gate;
  r.m_options.m_points = static_cast<int32_t>(points);
  r.m_options.m_pointsPerOctave = static_cast<int32_t>(ppo);
  if (!ReadSmoothing(parser.Text("--smooth"), r.m_options.m_smoothing, error)) return false;
  r.m_csv = parser.Text("--csv", "");
  r.m_frd = parser.Text("--frd", "");
  r.m_ir = parser.Text("--ir", "");
  r.m_distortion = parser.Text("--distortion", "");
  r.m_png = parser.Text("--png", "");
  r.m_calib = parser.Text("--calib", "");
  r.m_options.m_distortion = !r.m_distortion.empty();
  if (!r.m_ir.empty() && !CWaveFiles::IsWavName(r.m_ir.c_str())) return Fail(error, "--ir needs a .wav file name");
  const size_t pngLength = r.m_png.size();
  if (!r.m_png.empty() && (pngLength < 4 || CUtil::CompareNoCase(r.m_png.c_str() + pngLength - 4, ".png") != 0)) {
    return Fail(error, "--png needs a .png file name");
  }
  return CheckOutput(r.m_csv, "--csv", error) && CheckOutput(r.m_frd, "--frd", error) &&
         CheckOutput(r.m_ir, "--ir", error) && CheckOutput(r.m_distortion, "--distortion", error) &&
         CheckOutput(r.m_png, "--png", error);
}

template <typename Writer>
bool WriteFile(const std::string& path, Writer write) {
  CReplacedFile file(path.c_str());
  return file.Stream() != nullptr && write(file.Stream()) && file.Commit();
}

// The files asked for; false after a message naming the one that failed.
bool WriteOutputs(const char* command, const CRequest& r, const CDeconvolution& d, const CResponse& response,
                  const std::string& title) {
  const auto failed = [command](const std::string& path) {
    std::fprintf(stderr, "phonometrica-cli %s: could not write %s\n", command, path.c_str());
    return false;
  };
  const bool anyFile = !r.m_csv.empty() || !r.m_frd.empty() || !r.m_ir.empty() || !r.m_distortion.empty() ||
                       !r.m_png.empty();
  if (!anyFile && !CResponseText::WriteCsv(stdout, response)) return failed("the response");
  if (!r.m_csv.empty() && !WriteFile(r.m_csv, [&](FILE* f) { return CResponseText::WriteCsv(f, response); })) {
    return failed(r.m_csv);
  }
  if (!r.m_frd.empty() && !WriteFile(r.m_frd, [&](FILE* f) { return CResponseText::WriteFrd(f, response); })) {
    return failed(r.m_frd);
  }
  if (!r.m_distortion.empty() &&
      !WriteFile(r.m_distortion, [&](FILE* f) { return CResponseText::WriteDistortion(f, response); })) {
    return failed(r.m_distortion);
  }
  if (!r.m_ir.empty()) {
    const int32_t lead = static_cast<int32_t>(kIrOffsetMs * CDeconvolution::kRate / 1000);
    const int32_t length = static_cast<int32_t>(std::lround(r.m_irLengthMs * CDeconvolution::kRate / 1000));
    const std::vector<double> impulse = CResponseBuilder::Impulse(d, r.m_options.m_gateMs, lead, length);
    if (!WriteFile(r.m_ir, [&](FILE* f) { return CResponseText::WriteFloatWave(f, impulse); })) return failed(r.m_ir);
  }
  std::string error;
  if (!r.m_png.empty() && !CResponsePlot::Save(response, title, r.m_png, error)) {
    std::fprintf(stderr, "phonometrica-cli %s: %s\n", command, error.c_str());
    return false;
  }
  return true;
}

// The work shared by response and measure --response: samples to files.
int Respond(const char* command, const int16_t* samples, int32_t count, double fMin, double fMax, CRequest& r,
            const std::string& title) {
  CCalibrationCurve calibration;
  if (!r.m_calib.empty()) {
    std::string path, name, error;
    if (!CGraphOutput::FindCalibration(r.m_calib, path, name, error) || !calibration.Read(path.c_str())) {
      std::fprintf(stderr, "phonometrica-cli %s: %s\n", command,
                   error.empty() ? ("cannot read the calibration file " + path).c_str() : error.c_str());
      return kRefused;
    }
    r.m_options.m_calibration = &calibration;
  }
  CFftPlans::AdviseHugePages();  // a one-shot process
  CDeconvolution d;
  const EAnalysisError result = CSweepDeconvolver::Run(samples, count, fMin, fMax, d);
  if (result != EAnalysisError::None) {
    if (result == EAnalysisError::Clipped) {
      std::fprintf(stderr, "phonometrica-cli %s: %s: %s (%d samples at full scale)\n", command, title.c_str(),
                   CAnalysisError::Text(result), d.m_clippedSamples);
    } else {
      std::fprintf(stderr, "phonometrica-cli %s: %s: %s\n", command, title.c_str(), CAnalysisError::Text(result));
    }
    return kRefused;
  }
  CResponse response;
  CResponseBuilder::Build(d, r.m_options, response);
  if (!WriteOutputs(command, r, d, response, title)) return 1;
  std::fprintf(stderr, "%zu points from %g Hz to %g Hz, delay %lld samples (%.3f ms), peak %.1f dB above the noise",
               response.m_frequency.size(), response.m_frequency.front(), response.m_frequency.back(),
               static_cast<long long>(d.m_delay), d.m_delay * 1000.0 / CDeconvolution::kRate, d.m_peakToNoiseDb);
  if (r.m_options.m_gateMs > 0.0) std::fprintf(stderr, ", gated: reliable above %g Hz", response.m_reliableFromHz);
  if (d.m_clippedSamples > 0) std::fprintf(stderr, ", %d samples at full scale", d.m_clippedSamples);
  std::fprintf(stderr, "\n");
  return 0;
}

}  // namespace

int RunResponseCommand(int argc, char** argv) {
  const char* path = CFileArgument::Take(argc, argv);
  COptionParser parser(kOptions, std::size(kOptions));
  const int parsed = CCommandLine::Parse(
      parser, "response",
      "FILE.wav [--csv FILE] [--frd FILE] [--ir FILE.wav [--ir-length MS]] [--gate MS] [--smooth 1/N] "
      "[--points N | --ppo N] [--calib NAME_OR_PATH] [--distortion FILE.csv] [--png FILE] [--force]",
      argc, argv);
  if (parsed != 0) return parsed == CCommandLine::kHandled ? 0 : parsed;
  if (path == nullptr) {
    std::fprintf(stderr, "phonometrica-cli response: no file given\n");
    return CCommandLine::kUsageError;
  }
  CRequest request;
  std::string error;
  if (!ReadRequest(parser, request, error)) {
    std::fprintf(stderr, "phonometrica-cli response: %s\n", error.c_str());
    return CCommandLine::kUsageError;
  }
  static CWave wave;
  CRecordingFile::CLoaded loaded = CRecordingFile::Load(path, wave, parser.Has("--force"));
  if (loaded.result != CRecordingFile::ELoad::Accepted) {
    std::fprintf(stderr, "%s\n", loaded.message.c_str());
    return kRefused;
  }
  double fMin = loaded.fMin;
  double fMax = loaded.fMax;
  if (!parser.Number("--fmin", fMin, fMin) || !parser.Number("--fmax", fMax, fMax)) {
    return CCommandLine::Fail("response", parser);
  }
  const std::string title = CUtil::StripExtension(CUtil::FileTitle(path));
  return Respond("response", loaded.samples.samples.get(), loaded.samples.count, fMin, fMax, request, title);
}

bool CheckSweepResponseFile(const char* csv) {
  std::string error;
  if (!CheckOutput(csv, "--response", error)) {
    std::fprintf(stderr, "phonometrica-cli measure: %s\n", error.c_str());
    return false;
  }
  return true;
}

int WriteSweepResponse(const int16_t* samples, int32_t count, double fMin, double fMax, const char* csv,
                       double gateMs) {
  CRequest request;
  request.m_csv = csv;
  request.m_options.m_gateMs = gateMs;
  if (!CheckSweepResponseFile(csv)) return CCommandLine::kUsageError;
  return Respond("measure", samples, count, fMin, fMax, request, "Phonometrica");
}
