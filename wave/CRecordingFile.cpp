#include "wave/CRecordingFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/CClassicLocale.h"
#include "common/CUtil.h"
#include "wave/CWaveReadFile.h"
#include "wave/WaveBytes.h"

namespace {

constexpr const char* kProductName = "Phonometrica";
constexpr int32_t kTitleScanLength = 127;
constexpr double kMaxStartFrequency = 2000.0;
constexpr int32_t kBitsPerSample = 16;

// "mono", "stereo" or "5-channel", as a person names a file's layout.
std::string Channels(int32_t channels) {
  if (channels == 1) return "mono";
  if (channels == 2) return "stereo";
  return std::to_string(channels) + "-channel";
}

// What the file is, said about the file by its name, and what a recording is.
std::string LoadText(CRecordingFile::ELoad result, const std::string& name, uint64_t bytes, const CWavSamples& s,
                     bool riff) {
  using E = CRecordingFile::ELoad;
  switch (result) {
    case E::TooShort:
      if (!riff) return name + " is not a WAV file";
      return name + " is too short for a recording: " + std::to_string(bytes) + " bytes, a recording takes at least " +
             std::to_string(CRecordingFile::kMinFileLength);
    case E::TooBig:
      if (!riff) return name + " is not a WAV file";
      return name + " is too long for a recording: " + std::to_string(bytes) + " bytes, a recording takes at most " +
             std::to_string(CRecordingFile::kMaxFileLength);
    case E::NotConvenient:
      return name + " is not a WAV file of PCM samples";
    case E::NotForPhonometrica:
      if (s.channels == 1 && s.rate == CRecordingFile::kRate && s.bits == kBitsPerSample)
        return name + " holds " + std::to_string(s.count) + " samples; a recording holds at least " +
               std::to_string(CRecordingFile::kMinSamples);
      return name + " is " + Channels(s.channels) +
             (s.bits != kBitsPerSample ? " " + std::to_string(s.bits) + "-bit" : "") + " " + std::to_string(s.rate) +
             " Hz; recordings are mono 16-bit 48000 Hz";
    case E::NotGenuine:
      return name + " was not recorded by Phonometrica (its tags name another program)";
    case E::TooManyChunks:
      return name + " is cut into more than " + std::to_string(WaveBytes::kMaxChunks) +
             " chunks, far more than any recording holds";
    default:
      return "";
  }
}

CRecordingFile::CLoaded Refuse(CRecordingFile::CLoaded& loaded, CRecordingFile::ELoad result, const char* path,
                               uint64_t bytes = 0, bool riff = true) {
  loaded.result = result;
  loaded.message = LoadText(result, CUtil::FileTitle(path), bytes, loaded.samples, riff);
  loaded.samples = CWavSamples{};
  return std::move(loaded);
}

// Whether the file starts as a WAV file does; the stream is left at its start.
bool StartsAsWave(CWaveReadFile& file) {
  char head[12] = {};
  const bool read = file.ReadExact(head, sizeof head);
  file.SeekTo(0);
  return read && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

}  // namespace

void CRecordingFile::RangeFromTitle(const char* title, double& fMin, double& fMax) {
  fMin = kDefaultFMin;
  fMax = kDefaultFMax;
  if (title == nullptr || title[0] == 0) return;
  char head[kTitleScanLength + 1];
  std::snprintf(head, sizeof head, "%s", title);
  fMin = 0.0;
  fMax = 0.0;
  const CClassicLocale classic;  // the title always holds '.' decimals
  std::sscanf(head, "%lf-%lf", &fMin, &fMax);
  if (!(fMin > 0.0)) {
    fMin = kDefaultFMin;
    fMax = kDefaultFMax;
    return;
  }
  if (fMax <= fMin || fMax > kDefaultFMax) fMax = kDefaultFMax;
  if (fMin > kMaxStartFrequency) fMin = kMaxStartFrequency;
}

CRecordingFile::CLoaded CRecordingFile::Load(const char* path, CWave& wave, bool force) {
  CLoaded loaded;
  CWaveReadFile probe;
  if (!probe.Open(path)) {
    loaded.message = std::string("Could not open File ") + (path != nullptr ? path : "") + ": " + probe.OpenProblem();
    return loaded;
  }
  const uint64_t length = probe.Size();
  const bool riff = StartsAsWave(probe);
  if (!force && length < uint64_t(kMinFileLength)) return Refuse(loaded, ELoad::TooShort, path, length, riff);
  if (!force && length > uint64_t(kMaxFileLength)) return Refuse(loaded, ELoad::TooBig, path, length, riff);

  EWavProblem problem = EWavProblem::None;
  // The checked file is read, not whatever the name names by the time it is reopened.
  if (!LoadWavSamples(probe.Release(), loaded.samples, &problem))
    return Refuse(loaded, problem == EWavProblem::TooManyChunks ? ELoad::TooManyChunks : ELoad::NotConvenient, path);
  const CWavSamples& s = loaded.samples;
  // The bits are checked too: a 24-bit file of the right length would otherwise be replayed as noise.
  if ((!force && s.count < kMinSamples) || s.channels != 1 || s.rate != kRate || s.bits != kBitsPerSample)
    return Refuse(loaded, ELoad::NotForPhonometrica, path, length);

  const int32_t info = wave.ReadWaveInfo(path);
  if (info != CWave::kReadOk)
    return Refuse(loaded, info == CWave::kTooManyChunks ? ELoad::TooManyChunks : ELoad::NotGenuine, path);
  if (wave.m_tagCount != 0) {
    if (!force && (wave.m_artist[0] == 0 || CUtil::FindNoCase(wave.m_artist, kProductName) == nullptr))
      return Refuse(loaded, ELoad::NotGenuine, path);
    RangeFromTitle(wave.m_title, loaded.fMin, loaded.fMax);
    loaded.microphone = wave.m_comment;
  }
  loaded.name = wave.m_album[0] != 0 ? wave.m_album : CUtil::StripExtension(CUtil::FileTitle(path));
  loaded.result = ELoad::Accepted;
  return loaded;
}

CRecordingFile::ESave CRecordingFile::Save(CWave& wave, const char* path, bool measurementEnded, const int16_t* samples,
                                           int32_t count, double fMin, double fMax, const char* microphone,
                                           std::string& message) {
  if (!measurementEnded || count < kMinSavedSamples || samples == nullptr) {
    message = "No new capture performed";
    return ESave::NoCapture;
  }
  errno = 0;
  if (!wave.CreateWave(path)) {
    message = std::string("Cannot create ") + path + (errno != 0 ? std::string(": ") + std::strerror(errno) : "");
    return ESave::CannotCreate;
  }
  message = std::string("Cannot write ") + path;
  for (int32_t i = 0; i < count; ++i)
    if (!wave.WriteSample(samples[i])) return ESave::CannotWrite;
  CUtil::CopyText(wave.m_newArtist, kProductName);
  CUtil::CopyText(wave.m_newAlbum, CUtil::StripExtension(CUtil::FileTitle(path)));
  {
    const CClassicLocale classic;
    std::snprintf(wave.m_newTitle, sizeof wave.m_newTitle, "%.2lf-%.2lf Hz", fMin, fMax);
  }
  CUtil::CopyText(wave.m_newComment, microphone != nullptr ? microphone : "");
  if (!wave.CloseWave(true)) return ESave::CannotWrite;
  message.clear();
  return ESave::Saved;
}

bool CRecordingFile::WritePlain(CWave& wave, const char* path, const int16_t* samples, int32_t count) {
  if (!wave.CreateWave(path)) return false;
  for (int32_t i = 0; i < count; ++i)
    if (!wave.WriteSample(samples[i])) return false;
  return wave.CloseWave(false);
}
