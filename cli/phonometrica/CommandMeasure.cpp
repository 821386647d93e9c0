// phonometrica-cli measure: one measurement, its points and its recording.
#include <cstdio>

#include "cli/phonometrica/CCommandLine.h"
#include "cli/phonometrica/CGraphOutput.h"
#include "cli/phonometrica/CMeasureSession.h"
#include "cli/phonometrica/CPointsCsv.h"
#include "cli/phonometrica/CRawSamples.h"
#include "cli/phonometrica/CWaveFiles.h"
#include "cli/phonometrica/Commands.h"

namespace {

constexpr COptionSpec kOwnOptions[] = {
    {"--input", nullptr, true, "input device name (first input when not given)"},
    {"--output", nullptr, true, "output device name (the default output when not given)"},
    {"--fmin", nullptr, true, "start frequency in Hz (20)"},
    {"--fmax", nullptr, true, "end frequency in Hz (20000)"},
    {"--gain-db", nullptr, true, "input gain in dB (0)"},
    {"--fast", nullptr, false, "let the simulated devices run as fast as possible"},
    {"--csv", nullptr, true, "file for the response points"},
    {"--raw", nullptr, true, "file for the recording: raw signed 16-bit little-endian"},
    {"--wav", nullptr, true, "file for the recording as WAV with its tags, as Save Audio File writes it"},
    {"--response", nullptr, true, "file for the deconvolved response: frequency_hz,level_db,phase_deg"},
    {"--response-gate", nullptr, true, "gate of --response in ms after the impulse response's peak"},
};
constexpr auto kOptions = CGraphOutput::WithOptions(kOwnOptions);

bool ReadSettings(COptionParser& parser, CMeasureSession::CSettings& settings) {
  settings.m_input = parser.Text("--input", "");
  settings.m_output = parser.Text("--output", "");
  settings.m_fast = parser.Has("--fast");
  return parser.Number("--fmin", settings.m_fMin, settings.m_fMin) &&
         parser.Number("--fmax", settings.m_fMax, settings.m_fMax) &&
         parser.Number("--gain-db", settings.m_gainDb, settings.m_gainDb);
}

bool WriteResults(const CMeasureSession& session, const CMeasureSession::CSettings& settings,
                  const char* csv, const char* raw) {
  const CGraphical& graph = session.Graph();
  const int32_t count = session.PointCount();
  double levels[CGraphical::kMaxPoints];
  for (int32_t k = 0; k < count; ++k) {
    levels[k] = graph.RawPoint(k);
  }
  if (csv != nullptr &&
      !CPointsCsv::WriteFile(csv, settings.m_fMin, settings.m_fMax, levels, count)) {
    std::fprintf(stderr, "phonometrica-cli measure: could not write %s\n", csv);
    return false;
  }
  const CAudio& audio = session.Audio();
  if (raw != nullptr &&
      !CRawSamples::WriteFile(raw, audio.m_recording, audio.m_savedLength.load())) {
    std::fprintf(stderr, "phonometrica-cli measure: could not write %s\n", raw);
    return false;
  }
  return true;
}

}  // namespace

int RunMeasureCommand(int argc, char** argv) {
  COptionParser parser(kOptions.data(), kOptions.size());
  const int parsed = CCommandLine::Parse(parser, "measure", "[options]", argc, argv);
  if (parsed != 0) {
    return parsed == CCommandLine::kHandled ? 0 : parsed;
  }
  CMeasureSession::CSettings settings;
  if (!ReadSettings(parser, settings)) {
    return CCommandLine::Fail("measure", parser);
  }
  double responseGateMs = 0.0;
  if (!parser.Number("--response-gate", 0.0, responseGateMs)) {
    return CCommandLine::Fail("measure", parser);
  }
  if (responseGateMs < 0.0 || responseGateMs > 500.0) {
    std::fprintf(stderr, "phonometrica-cli measure: --response-gate wants 0 (ungated) to 500 ms\n");
    return CCommandLine::kUsageError;
  }
  if (parser.Has("--response") && !CheckSweepResponseFile(parser.Text("--response"))) {
    return CCommandLine::kUsageError;
  }
  CGraphOutput output;
  if (!output.Read(parser)) {
    std::fprintf(stderr, "phonometrica-cli measure: %s\n", output.Error().c_str());
    return CCommandLine::kUsageError;
  }
  CMeasureSession session(settings);
  if (!session.Run()) {
    std::fprintf(stderr, "phonometrica-cli measure: %s\n", session.Error().c_str());
    if (session.PointCount() > 0) {  // the part measured before the failure stays savable
      WriteResults(session, settings, parser.Text("--csv"), parser.Text("--raw"));
    }
    return 1;
  }
  if (!WriteResults(session, settings, parser.Text("--csv"), parser.Text("--raw"))) {
    return 1;
  }
  const char* wav = parser.Text("--wav");
  if (wav != nullptr && !CWaveFiles::SaveMeasurement(wav, session.Audio(), session.Graph(),
                                                     settings.m_fMin, settings.m_fMax)) {
    return 1;
  }
  if (!output.Write(session.Graph(), settings.m_fMin, settings.m_fMax, "", "Phonometrica")) {
    std::fprintf(stderr, "phonometrica-cli measure: %s\n", output.Error().c_str());
    return 1;
  }
  // The precise analysis of the same recording, beside the live curve.
  const char* response = parser.Text("--response");
  if (response != nullptr) {
    const int status = WriteSweepResponse(session.Audio().m_recording, session.Audio().m_savedLength.load(),
                                          settings.m_fMin, settings.m_fMax, response, responseGateMs);
    if (status != 0) {
      return status;
    }
  }
  std::printf("%d points from %g Hz to %g Hz, %d recorded samples%s\n", session.PointCount(),
              settings.m_fMin, settings.m_fMax, session.Audio().m_savedLength.load(),
              session.Simulated() ? " (simulated devices)" : "");
  return 0;
}
