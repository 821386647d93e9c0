#pragma once
// WAV files written by the commands: a measurement saved as Save Audio File does,
// and the plain measurement signal.
#include <cstdint>
#include <string>

#include "wave/CRecordingFile.h"

class CMeasurementSession;
class ResponseCurve;
class COptionParser;

class CWaveFiles {
 public:
  // The recording of a finished measurement with its tags (the sweeps it
  // holds among them), two channels with a reference; prints the message on failure.
  static bool SaveMeasurement(const char* path, const CMeasurementSession& audio, const ResponseCurve& graph,
                              double fMin, double fMax, int32_t sweeps = 1, const int16_t* reference = nullptr);
  // What a measurement cut short had recorded, tagged as partial; prints the message on failure.
  static bool SavePartial(const char* path, const CMeasurementSession& audio, double fMin, double fMax,
                          double cutAtSeconds);
  // True when path names a ".wav" file (any letter case).
  static bool IsWavName(const char* path);
  // False with `error` ("cannot write PATH: reason") when it could not be written.
  static bool WritePlain(const char* path, const int16_t* samples, int32_t count, std::string& error);

  // A recording for analysis: checked as Load Audio File does (--force skips the
  // length and artist checks), its range from the title unless --fmin/--fmax say
  // otherwise. 0, or the exit status after the message.
  static int LoadForAnalysis(const char* command, COptionParser& parser, const char* path, CWave& wave,
                             CRecordingFile::CLoaded& loaded, double& fMin, double& fMax);
};
