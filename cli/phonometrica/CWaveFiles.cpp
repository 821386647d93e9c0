/*
 * Thin wrappers that let the commands read and write WAV files through CRecordingFile. Each save
 * or write makes a scratch CWave on the heap and passes it to the matching CRecordingFile call. It
 * then turns the result into a bool, printing the message or handing it back on failure.
 * LoadForAnalysis loads a recording, lets --fmin and --fmax override the range taken from the
 * file, and refuses a range it cannot use. It returns 0 to go on, or an exit status once the
 * reason has been reported.
 */
#include "cli/phonometrica/CWaveFiles.h"

#include "cli/phonometrica/CCommandLine.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "audio/CMeasurementSession.h"
#include "common/CUtil.h"
#include "curve/ResponseCurve.h"
#include "wave/CRecordingFile.h"

// Success is only ESave::Saved; any other result prints the message to stderr. The samples are the
// session's recording cut at its saved length, ended where the curve says the measurement ended.
bool CWaveFiles::SaveMeasurement(const char* path, const CMeasurementSession& audio, const ResponseCurve& graph,
                                 double fMin, double fMax, int32_t sweeps, const int16_t* reference) {
  auto wave = std::make_unique<CWave>();
  std::string message;
  CRecordingLayout layout;
  layout.m_sweeps = sweeps;
  const bool saved = CRecordingFile::Save(*wave, path, graph.MeasurementEnded(), audio.Recording(), audio.SavedLength(),
                                          fMin, fMax, "", message, layout, reference) == CRecordingFile::ESave::Saved;
  if (!saved) std::fprintf(stderr, "%s\n", message.c_str());
  return saved;
}

bool CWaveFiles::SavePartial(const char* path, const CMeasurementSession& audio, double fMin, double fMax,
                             double cutAtSeconds) {
  // Same pattern as SaveMeasurement, but no curve is needed: cutAtSeconds tells CRecordingFile
  // where the recording stopped.
  auto wave = std::make_unique<CWave>();
  std::string message;
  const bool saved = CRecordingFile::SavePartial(*wave, path, audio.Recording(), audio.SavedLength(), fMin, fMax, "",
                                                 cutAtSeconds, message) == CRecordingFile::ESave::Saved;
  if (!saved) std::fprintf(stderr, "%s\n", message.c_str());
  return saved;
}

bool CWaveFiles::IsWavName(const char* path) {
  const size_t length = std::strlen(path);
  // Only the last four characters are compared, ignoring case, so "take.WAV" passes, and so does a
  // bare ".wav" of length 4.
  return length >= 4 && CUtil::CompareNoCase(path + length - 4, ".wav") == 0;
}

bool CWaveFiles::WritePlain(const char* path, const int16_t* samples, int32_t count, std::string& error) {
  auto wave = std::make_unique<CWave>();
  if (CRecordingFile::WritePlain(*wave, path, samples, count)) return true;
  // A generic "cannot write PATH" stands in when the wave recorded no reason of its own.
  error = wave->WriteError().empty() ? std::string("cannot write ") + path : wave->WriteError();
  return false;
}

int CWaveFiles::LoadForAnalysis(const char* command, COptionParser& parser, const char* path, CWave& wave,
                                CRecordingFile::CLoaded& loaded, double& fMin, double& fMax) {
  // --force is passed straight to Load, which decides which checks it skips.
  loaded = CRecordingFile::Load(path, wave, parser.Has("--force"));
  if (loaded.result != CRecordingFile::ELoad::Accepted) {
    std::fprintf(stderr, "%s\n", loaded.message.c_str());
    return CCommandLine::kRefusedInput;
  }
  // The file's range is the default; the options below can replace either end.
  fMin = loaded.fMin;
  fMax = loaded.fMax;
  if (!parser.Number("--fmin", fMin, fMin) || !parser.Number("--fmax", fMax, fMax))
    return CCommandLine::Fail(command, parser);
  // The default range would be a guess.
  if (!loaded.rangeProblem.empty() && !(parser.Has("--fmin") && parser.Has("--fmax")))
    return CCommandLine::Report(command, loaded.rangeProblem + ": give --fmin and --fmax", CCommandLine::kRefusedInput);
  // CheckRange sees the final range, whether it came from the file, the options or both.
  std::string message;
  if (!CCommandLine::CheckRange(fMin, fMax, message))
    return CCommandLine::Report(command, message, CCommandLine::kRefusedInput);
  return 0;
}
