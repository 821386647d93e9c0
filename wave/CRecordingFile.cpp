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

std::string LoadText(CRecordingFile::ELoad result) {
  using E = CRecordingFile::ELoad;
  switch (result) {
    case E::TooShort:
      return "Sorry this file is too short to be a valid 'Phonometrica' file...";
    case E::TooBig:
      return "Sorry this file is too big to be a valid 'Phonometrica' file...";
    case E::NotConvenient:
      return "Sorry this file is not convenient...";
    case E::NotForPhonometrica:
      return "Sorry this file is not convenient for 'Phonometrica'...";
    case E::NotGenuine:
      return "Sorry this file is not a genuine 'Phonometrica' wav file...";
    case E::TooManyChunks:
      return "Sorry this file is not convenient: it is cut into more than " + std::to_string(WaveBytes::kMaxChunks) +
             " chunks, far more than any recording holds...";
    default:
      return "";
  }
}

CRecordingFile::CLoaded Refuse(CRecordingFile::CLoaded& loaded, CRecordingFile::ELoad result) {
  loaded.result = result;
  loaded.message = LoadText(result);
  loaded.samples = CWavSamples{};
  return std::move(loaded);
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
  if (!force && length < uint64_t(kMinFileLength)) return Refuse(loaded, ELoad::TooShort);
  if (!force && length > uint64_t(kMaxFileLength)) return Refuse(loaded, ELoad::TooBig);

  EWavProblem problem = EWavProblem::None;
  // The checked file is read, not whatever the name names by the time it is reopened.
  if (!LoadWavSamples(probe.Release(), loaded.samples, &problem))
    return Refuse(loaded, problem == EWavProblem::TooManyChunks ? ELoad::TooManyChunks : ELoad::NotConvenient);
  const CWavSamples& s = loaded.samples;
  // The bits are checked too: a 24-bit file of the right length would otherwise be replayed as noise.
  if ((!force && s.count < kMinSamples) || s.channels != 1 || s.rate != kRate || s.bits != kBitsPerSample)
    return Refuse(loaded, ELoad::NotForPhonometrica);

  const int32_t info = wave.ReadWaveInfo(path);
  if (info != CWave::kReadOk)
    return Refuse(loaded, info == CWave::kTooManyChunks ? ELoad::TooManyChunks : ELoad::NotGenuine);
  if (wave.m_tagCount != 0) {
    if (!force && (wave.m_artist[0] == 0 || CUtil::FindNoCase(wave.m_artist, kProductName) == nullptr))
      return Refuse(loaded, ELoad::NotGenuine);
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
  if (!wave.CreateWave(path)) {
    message = "Could not create File!";
    return ESave::CannotCreate;
  }
  message = "Could not write to File...";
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
