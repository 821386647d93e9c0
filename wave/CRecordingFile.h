#pragma once
// The load checks and the save of a measurement recording, without any dialog:
// shared by the main window and the command line. The caller shows the message.
#include <cstdint>
#include <string>

#include <vector>

#include "wave/CRecordingLayout.h"
#include "wave/CWave.h"
#include "wave/LoadWavSamples.h"

class CRecordingFile {
 public:
  static constexpr int64_t kMinFileLength = 1920000;
  static constexpr int64_t kMaxFileLength = 2200000;
  static constexpr int32_t kMinSamples = 1000000;
  static constexpr int32_t kRate = 48000;
  static constexpr int32_t kMinSavedSamples = 48000;
  static constexpr double kDefaultFMin = 20.0;
  static constexpr double kDefaultFMax = 20000.0;

  enum class ELoad {
    Accepted,
    CannotOpen,
    TooShort,
    TooBig,
    NotConvenient,
    NotForPhonometrica,
    NotGenuine,
    TooManyChunks,
  };
  enum class ESave { Saved, NoCapture, CannotCreate, CannotWrite };

  struct CLoaded {
    ELoad result = ELoad::CannotOpen;
    std::string message;  // the refusal: the file, what it holds and what a recording holds
    // The microphone's channel, mono, to replay and analyse when accepted.
    CWavSamples samples;
    // The sweeps it holds and whether a reference channel came with it.
    CRecordingLayout layout;
    std::vector<int16_t> reference;  // the reference channel, as long as samples
    double fMin = kDefaultFMin;
    double fMax = kDefaultFMax;
    std::string microphone;  // the calibration microphone the recording names, or empty
    std::string name;        // what the caption calls the recording
    // Set when the title holds a range that is not one (a frequency "inf"): the
    // range above is then the default, a guess.
    std::string rangeProblem;
  };

  // Checks path as Load does; force skips the file-length window, the sample-count
  // minimum and the artist test, but still wants mono 16-bit PCM at 48000 Hz
  // (two channels when the tags name the second a reference; the file-length
  // window grows with the channels and the sweeps the tags name).
  static CLoaded Load(const char* path, CWave& wave, bool force = false);

  // Range of a recording from its title "%lf-%lf", corrected into what a sweep can
  // cover. False, with the default range, when the title's numbers are not finite.
  static bool RangeFromTitle(const char* title, double& fMin, double& fMax);

  // A sample format in words: "44100 Hz stereo 24-bit integer". encoding: the
  // format tag (an extensible format's sub-format).
  static std::string DescribeFormat(uint16_t encoding, uint32_t channels, uint32_t rate, uint32_t bits);

  // Writes a finished measurement with its tags; message is set on failure.
  // With a reference (count samples), the file has two channels: the
  // microphone's first. The layout's words go into the tags.
  static ESave Save(CWave& wave, const char* path, bool measurementEnded, const int16_t* samples, int32_t count,
                    double fMin, double fMax, const char* microphone, std::string& message,
                    const CRecordingLayout& layout = {}, const int16_t* reference = nullptr);

  // Writes what a measurement cut short had recorded, tagged as partial: its
  // name (the album tag) ends in " (partial, cut at 9.2 s)".
  static ESave SavePartial(CWave& wave, const char* path, const int16_t* samples, int32_t count, double fMin,
                           double fMax, const char* microphone, double cutAtSeconds, std::string& message);

  // A plain mono 16-bit 48000 Hz file with the 44-byte header and no tags.
  static bool WritePlain(CWave& wave, const char* path, const int16_t* samples, int32_t count);

 private:
  // The samples (and the reference, when given) with the tags Save writes;
  // nameSuffix follows the name.
  static ESave WriteTagged(CWave& wave, const char* path, const int16_t* samples, int32_t count, double fMin,
                           double fMax, const char* microphone, const char* nameSuffix, std::string& message,
                           const CRecordingLayout& layout, const int16_t* reference);
};
