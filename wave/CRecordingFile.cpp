#include "wave/CRecordingFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/CClassicLocale.h"
#include "common/CUtil.h"
#include "wave/CWaveReadFile.h"
#include "wave/WaveBytes.h"

namespace {

constexpr const char* kProductName = "Phonometrica";
constexpr int32_t kTitleScanLength = 127;
constexpr double kMaxStartFrequency = 2000.0;
constexpr int32_t kBitsPerSample = 16;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatALaw = 6;
constexpr uint16_t kFormatMuLaw = 7;

// What a recording holds, for the refusals.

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

bool RightFormat(const CWave& info) {
  return info.m_subFormat == WaveBytes::kFormatPcm && info.m_channels == 1 &&
         info.m_sampleRate == uint32_t(CRecordingFile::kRate) && info.m_bitsPerSample == kBitsPerSample;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

// What makes the file unfit, in the words of its refusal: the format found and
// the one needed, the length held and the one needed, the artist found.
std::string Explain(CRecordingFile::ELoad result, const char* path, uint64_t length) {
  using E = CRecordingFile::ELoad;
  const std::string message = LoadText(result);
  const std::string head = message.substr(0, message.find("..."));
  if (result == E::TooManyChunks) return message;
  auto info = std::make_unique<CWave>();
  const int32_t read = info->ReadWaveInfo(path);
  const bool wave = read == CWave::kReadOk && info->m_formatTag != 0;
  if (!wave) return "Sorry this file is not convenient: it is not a WAV file whose header can be read";
  if (!RightFormat(*info)) {
    const std::string found =
        CRecordingFile::DescribeFormat(info->m_subFormat, info->m_channels, info->m_sampleRate, info->m_bitsPerSample);
    const std::string needed =
        CRecordingFile::DescribeFormat(WaveBytes::kFormatPcm, 1, CRecordingFile::kRate, kBitsPerSample);
    return "Sorry this file is not convenient for 'Phonometrica': it holds " + found + " samples, a recording " +
           needed + " samples";
  }
  const double held = double(info->m_dataHeld / 2) / CRecordingFile::kRate;
  if (result == E::TooShort || result == E::NotForPhonometrica)
    return "Sorry this file is too short to be a valid 'Phonometrica' file: it holds " + Seconds(held) +
           " of sound, a recording at least " + Seconds(double(CRecordingFile::kMinSamples) / CRecordingFile::kRate);
  if (result == E::TooBig)
    return head + ": it is " + std::to_string(length) + " bytes long, a recording at most " +
           std::to_string(CRecordingFile::kMaxFileLength) + " bytes";
  if (result == E::NotConvenient) return head + ": its samples cannot be read (no data chunk after the format chunk)";
  if (result == E::NotGenuine)
    return head + ": " +
           (info->m_artist[0] == 0 ? std::string("it has tags but no artist")
                                   : "its artist is \"" + std::string(info->m_artist) + "\", not " + kProductName);
  return message;
}

CRecordingFile::CLoaded Refuse(CRecordingFile::CLoaded& loaded, CRecordingFile::ELoad result, const char* path,
                               uint64_t length) {
  loaded.result = result;
  loaded.message = LoadText(result);
  loaded.reason = Explain(result, path, length);
  loaded.samples = CWavSamples{};
  return std::move(loaded);
}

}  // namespace

bool CRecordingFile::RangeFromTitle(const char* title, double& fMin, double& fMax) {
  fMin = kDefaultFMin;
  fMax = kDefaultFMax;
  if (title == nullptr || title[0] == 0) return true;
  char head[kTitleScanLength + 1];
  std::snprintf(head, sizeof head, "%s", title);
  fMin = 0.0;
  fMax = 0.0;
  const CClassicLocale classic;  // the title always holds '.' decimals
  const int numbers = std::sscanf(head, "%lf-%lf", &fMin, &fMax);
  // "inf-20000 Hz", "nan-...": numbers that name no frequency.
  const bool finite = numbers < 1 || (std::isfinite(fMin) && (numbers < 2 || std::isfinite(fMax)));
  if (!finite || !(fMin > 0.0)) {
    fMin = kDefaultFMin;
    fMax = kDefaultFMax;
    return finite;
  }
  if (fMax <= fMin || fMax > kDefaultFMax) fMax = kDefaultFMax;
  if (fMin > kMaxStartFrequency) fMin = kMaxStartFrequency;
  return true;
}

std::string CRecordingFile::DescribeFormat(uint16_t encoding, uint32_t channelCount, uint32_t rate, uint32_t bits) {
  const char* kind = encoding == WaveBytes::kFormatPcm ? "integer"
                     : encoding == kFormatFloat        ? "float"
                     : encoding == kFormatALaw         ? "A-law"
                     : encoding == kFormatMuLaw        ? "mu-law"
                                                       : "compressed";
  const std::string channels = channelCount == 1   ? "mono"
                               : channelCount == 2 ? "stereo"
                                                   : std::to_string(channelCount) + "-channel";
  return std::to_string(rate) + " Hz " + channels + " " + std::to_string(bits) + "-bit " + kind;
}

CRecordingFile::CLoaded CRecordingFile::Load(const char* path, CWave& wave, bool force) {
  CLoaded loaded;
  CWaveReadFile probe;
  if (!probe.Open(path)) {
    loaded.message = std::string("Could not open File ") + (path != nullptr ? path : "") + ": " + probe.OpenProblem();
    loaded.reason = loaded.message;
    return loaded;
  }
  const uint64_t length = probe.Size();
  if (!force && length < uint64_t(kMinFileLength)) return Refuse(loaded, ELoad::TooShort, path, length);
  if (!force && length > uint64_t(kMaxFileLength)) return Refuse(loaded, ELoad::TooBig, path, length);

  EWavProblem problem = EWavProblem::None;
  // The checked file is read, not whatever the name names by the time it is reopened.
  if (!LoadWavSamples(probe.Release(), loaded.samples, &problem))
    return Refuse(loaded, problem == EWavProblem::TooManyChunks ? ELoad::TooManyChunks : ELoad::NotConvenient, path,
                  length);
  const CWavSamples& s = loaded.samples;
  // The bits are checked too: a 24-bit file of the right length would otherwise be replayed as noise.
  if ((!force && s.count < kMinSamples) || s.channels != 1 || s.rate != kRate || s.bits != kBitsPerSample)
    return Refuse(loaded, ELoad::NotForPhonometrica, path, length);

  const int32_t info = wave.ReadWaveInfo(path);
  if (info != CWave::kReadOk)
    return Refuse(loaded, info == CWave::kTooManyChunks ? ELoad::TooManyChunks : ELoad::NotGenuine, path, length);
  if (wave.m_tagCount != 0) {
    if (!force && (wave.m_artist[0] == 0 || CUtil::FindNoCase(wave.m_artist, kProductName) == nullptr))
      return Refuse(loaded, ELoad::NotGenuine, path, length);
    if (!RangeFromTitle(wave.m_title, loaded.fMin, loaded.fMax))
      loaded.rangeProblem = std::string("the title \"") + wave.m_title + "\" names no range a sweep can have";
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
  if (!wave.CloseWave(true)) {
    if (!wave.WriteError().empty()) message = wave.WriteError();
    return ESave::CannotWrite;
  }
  message.clear();
  return ESave::Saved;
}

bool CRecordingFile::WritePlain(CWave& wave, const char* path, const int16_t* samples, int32_t count) {
  if (!wave.CreateWave(path)) return false;
  for (int32_t i = 0; i < count; ++i)
    if (!wave.WriteSample(samples[i])) return false;
  return wave.CloseWave(false);
}
