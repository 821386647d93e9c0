/*
 * Loads and saves the WAV recordings Phonometrica makes, checking each file's size, format,
 * channel layout and tags. Load opens the file once and checks its RIFF/WAVE head. It reads the
 * tags to learn the layout and bounds the length by it, then reads the samples from the same open
 * handle. Last it splits off a reference channel and takes the range, microphone and name from the
 * tags. Every refusal goes through Refuse, whose text LoadText builds from a second header read.
 * Save and SavePartial write through WriteTagged, which interleaves an optional reference channel
 * and stamps the tags Load reads back.
 */
#include "wave/CRecordingFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "common/CClassicLocale.h"
#include "common/CUtil.h"
#include "wave/CWaveReadFile.h"
#include "wave/WaveBytes.h"

namespace {

constexpr const char* kProductName = "Phonometrica";
// Only this many title characters are parsed; RangeFromTitle copies them into a buffer one longer,
// for the terminator.
constexpr int32_t kTitleScanLength = 127;
// A title's start frequency above this is lowered to it.
constexpr double kMaxStartFrequency = 2000.0;
constexpr int32_t kBitsPerSample = 16;
// WAVE format tags, used only to name a refused file's encoding in DescribeFormat.
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatALaw = 6;
constexpr uint16_t kFormatMuLaw = 7;

// "mono", "stereo" or "5-channel", as a person names a file's layout.
std::string Channels(uint32_t channels) {
  if (channels == 1) return "mono";
  if (channels == 2) return "stereo";
  return std::to_string(channels) + "-channel";
}

// The layout the tags of a file (read into info) name, when its channels agree.
CRecordingLayout LayoutOf(const CWave& info) {
  CRecordingLayout layout = CRecordingLayout::FromText(info.m_subtitle);
  // A reference channel needs exactly two channels, so the flag is cleared for any other count,
  // whatever the tags say.
  if (info.m_channels != 2) layout.m_reference = false;
  return layout;
}

bool RightFormat(const CWave& info) {
  // The accepted format: 16-bit integer PCM at kRate, with the channel count the tags' layout
  // expects.
  return info.m_subFormat == WaveBytes::kFormatPcm && info.m_channels == LayoutOf(info).Channels() &&
         info.m_sampleRate == uint32_t(CRecordingFile::kRate) && info.m_bitsPerSample == kBitsPerSample;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

// The one refusal text for the window and the commands: the file by its name,
// what it holds and what a recording holds. The header is read again here, so
// the words name what was found even where the samples could not be read.
std::string LoadText(CRecordingFile::ELoad result, const char* path, uint64_t bytes, bool riff) {
  using E = CRecordingFile::ELoad;
  const std::string name = CUtil::FileTitle(path);
  // A second header read would stop on the same chunks, so this case is answered without one.
  if (result == E::TooManyChunks)
    return name + " is cut into more than " + std::to_string(WaveBytes::kMaxChunks) +
           " chunks, far more than any recording holds";
  auto info = std::make_unique<CWave>();
  const int32_t read = info->ReadWaveInfo(path);
  // A head that is not RIFF/WAVE, an unreadable header and a zero format tag all get the same
  // refusal.
  if (!riff || read != CWave::kReadOk || info->m_formatTag == 0) return name + " is not a WAV file";
  if (!RightFormat(*info))
    return name + " holds " +
           CRecordingFile::DescribeFormat(info->m_subFormat, info->m_channels, info->m_sampleRate,
                                          info->m_bitsPerSample) +
           " samples; recordings are " +
           CRecordingFile::DescribeFormat(WaveBytes::kFormatPcm, 1, CRecordingFile::kRate, kBitsPerSample) + " samples";
  // m_dataHeld counts bytes: 96000 bytes in stereo give 96000 / 2 / 2 = 24000 samples per channel.
  const auto samples = info->m_dataHeld / 2 / info->m_channels;  // whole 16-bit samples of a channel
  const double held = double(samples) / CRecordingFile::kRate;
  const CRecordingLayout layout = LayoutOf(*info);
  switch (result) {
    // Once RightFormat has passed, a short sample count is what remains of Load's reasons for
    // NotForPhonometrica.
    case E::TooShort:
    case E::NotForPhonometrica:
      return name + " is too short for a recording: it holds " + Seconds(held) + " of sound, a recording at least " +
             Seconds(double(CRecordingFile::kMinSamples) / CRecordingFile::kRate);
    case E::TooBig:
      // The limit quoted is the one Load applied: kMaxFileLength scaled by the layout's channels
      // and sweeps.
      return name + " is too long for a recording: " + std::to_string(bytes) + " bytes, a recording at most " +
             std::to_string(CRecordingFile::kMaxFileLength * layout.Channels() * layout.m_sweeps);
    case E::NotConvenient:
      return name + " is not a WAV file of PCM samples (no data chunk after the format chunk)";
    case E::NotGenuine:
      return name + " was not recorded by Phonometrica (" +
             (info->m_artist[0] == 0 ? std::string("it has tags but no artist")
                                     : "its artist is \"" + std::string(info->m_artist) + "\"") +
             ")";
    default:
      return "";
  }
}

CRecordingFile::CLoaded Refuse(CRecordingFile::CLoaded& loaded, CRecordingFile::ELoad result, const char* path,
                               uint64_t bytes, bool riff = true) {
  loaded.result = result;
  loaded.message = LoadText(result, path, bytes, riff);
  // Samples already read are dropped, so a refused load holds none.
  loaded.samples = CWavSamples{};
  return std::move(loaded);
}

// The microphone's channel stays in the samples, alone; the reference goes beside them.
bool SplitChannels(CRecordingFile::CLoaded& loaded) {
  CWavSamples& s = loaded.samples;
  const auto count = static_cast<size_t>(s.count);
  // The kSpareSamples slots after the samples are zeroed below and counted in s.length.
  const size_t length = count + CWavSamples::kSpareSamples;
  CBulkArray<int16_t> microphone = MakeBulkArray<int16_t>(length);
  // On a failed allocation the interleaved samples stay as read, and the caller refuses the file.
  if (!microphone) return false;
  try {
    loaded.reference.resize(count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const int16_t* both = s.samples.get();
  // Frame i occupies both[2*i] and both[2*i+1]; the two channel constants pick which of the pair
  // goes where.
  for (size_t i = 0; i < count; ++i) {
    microphone[i] = both[2 * i + CRecordingLayout::kMicrophoneChannel];
    loaded.reference[i] = both[2 * i + CRecordingLayout::kReferenceChannel];
  }
  std::fill(microphone.get() + count, microphone.get() + length, int16_t{0});
  // The interleaved buffer is replaced only after both copies succeed.
  s.samples = std::move(microphone);
  s.length = length;
  s.channels = 1;
  return true;
}

// Whether the file starts as a WAV file does; the stream is left at its start.
bool StartsAsWave(CWaveReadFile& file) {
  char head[12] = {};
  const bool read = file.ReadExact(head, sizeof head);
  file.SeekTo(0);
  // Bytes 4 to 7 hold the RIFF size and are not checked.
  return read && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

}  // namespace

bool CRecordingFile::RangeFromTitle(const char* title, double& fMin, double& fMax) {
  fMin = kDefaultFMin;
  fMax = kDefaultFMax;
  // An empty or missing title keeps the default range and counts as valid.
  if (title == nullptr || title[0] == 0) return true;
  char head[kTitleScanLength + 1];
  // Copies at most kTitleScanLength characters, so sscanf reads a bounded copy.
  std::snprintf(head, sizeof head, "%s", title);
  fMin = 0.0;
  fMax = 0.0;
  const CClassicLocale classic;  // the title always holds '.' decimals
  // "100.00-20000.00 Hz" gives 2 numbers, 100 and 20000; "abc" gives 0 and leaves both at 0.
  const int numbers = std::sscanf(head, "%lf-%lf", &fMin, &fMax);
  // "inf-20000 Hz", "nan-...": numbers that name no frequency.
  const bool finite = numbers < 1 || (std::isfinite(fMin) && (numbers < 2 || std::isfinite(fMax)));
  // An unparsed or non-positive start falls back to the defaults; false comes only from a
  // non-finite number, which Load reports as a range problem.
  if (!finite || !(fMin > 0.0)) {
    fMin = kDefaultFMin;
    fMax = kDefaultFMax;
    return finite;
  }
  // A missing, reversed or too high end becomes kDefaultFMax: "500-100" gives 500 up to
  // kDefaultFMax.
  if (fMax <= fMin || fMax > kDefaultFMax) fMax = kDefaultFMax;
  // A start of 5000 becomes 2000.
  if (fMin > kMaxStartFrequency) fMin = kMaxStartFrequency;
  return true;
}

std::string CRecordingFile::DescribeFormat(uint16_t encoding, uint32_t channelCount, uint32_t rate, uint32_t bits) {
  // Any tag not listed is called compressed.
  const char* kind = encoding == WaveBytes::kFormatPcm ? "integer"
                     : encoding == kFormatFloat        ? "float"
                     : encoding == kFormatALaw         ? "A-law"
                     : encoding == kFormatMuLaw        ? "mu-law"
                                                       : "compressed";
  // PCM, 1 channel, 48000 Hz, 16 bits gives "48000 Hz mono 16-bit integer".
  return std::to_string(rate) + " Hz " + Channels(channelCount) + " " + std::to_string(bits) + "-bit " + kind;
}

CRecordingFile::CLoaded CRecordingFile::Load(const char* path, CWave& wave, bool force) {
  CLoaded loaded;
  CWaveReadFile probe;
  // An unopenable file returns without Refuse, with only the open problem as its message.
  if (!probe.Open(path)) {
    loaded.message = std::string("Cannot open ") + (path != nullptr ? path : "") + ": " + probe.OpenProblem();
    return loaded;
  }
  const uint64_t length = probe.Size();
  const bool riff = StartsAsWave(probe);
  // A recording of several sweeps, or with a reference channel, is longer.
  const CRecordingLayout layout =
      riff && wave.ReadWaveInfo(path) == CWave::kReadOk ? LayoutOf(wave) : CRecordingLayout{};
  // The first operand is 64-bit, so the product is computed in 64 bits.
  const uint64_t longest = uint64_t(kMaxFileLength) * layout.Channels() * layout.m_sweeps;
  // force skips the size limits and the sample-count minimum, never the checks of channels, rate
  // and bits.
  if (!force && length < uint64_t(kMinFileLength)) return Refuse(loaded, ELoad::TooShort, path, length, riff);
  if (!force && length > longest) return Refuse(loaded, ELoad::TooBig, path, length, riff);

  EWavProblem problem = EWavProblem::None;
  // The checked file is read, not whatever the name names by the time it is reopened.
  if (!LoadWavSamples(probe.Release(), loaded.samples, &problem))
    return Refuse(loaded, problem == EWavProblem::TooManyChunks ? ELoad::TooManyChunks : ELoad::NotConvenient, path,
                  length);
  const CWavSamples& s = loaded.samples;
  // The bits are checked too: a 24-bit file of the right length would otherwise be replayed as noise.
  if ((!force && s.count < kMinSamples) || s.channels != layout.Channels() || s.rate != kRate ||
      s.bits != kBitsPerSample)
    return Refuse(loaded, ELoad::NotForPhonometrica, path, length);
  // The channel check above guarantees complete interleaved pairs before splitting.
  if (layout.m_reference && !SplitChannels(loaded)) return Refuse(loaded, ELoad::NotConvenient, path, length);
  loaded.layout = layout;

  // Reading the tags after the samples: a failure now refuses the file as not genuine unless
  // chunks overflowed.
  const int32_t info = wave.ReadWaveInfo(path);
  if (info != CWave::kReadOk)
    return Refuse(loaded, info == CWave::kTooManyChunks ? ELoad::TooManyChunks : ELoad::NotGenuine, path, length);
  // A file without tags skips the artist check, and its range and microphone are not read from
  // tags.
  if (wave.m_tagCount != 0) {
    // The artist must contain the product name, case ignored; force lets any artist through.
    if (!force && (wave.m_artist[0] == 0 || CUtil::FindNoCase(wave.m_artist, kProductName) == nullptr))
      return Refuse(loaded, ELoad::NotGenuine, path, length);
    // A bad title does not refuse the file: the defaults stay and the problem is only reported.
    if (!RangeFromTitle(wave.m_title, loaded.fMin, loaded.fMax))
      loaded.rangeProblem = std::string("the title \"") + wave.m_title + "\" names no range a sweep can have";
    loaded.microphone = wave.m_comment;
  }
  // The album tag names the recording; without one, the file name without its extension does.
  loaded.name = wave.m_album[0] != 0 ? wave.m_album : CUtil::StripExtension(CUtil::FileTitle(path));
  loaded.result = ELoad::Accepted;
  return loaded;
}

CRecordingFile::ESave CRecordingFile::Save(CWave& wave, const char* path, bool measurementEnded, const int16_t* samples,
                                           int32_t count, double fMin, double fMax, const char* microphone,
                                           std::string& message, const CRecordingLayout& layout,
                                           const int16_t* reference) {
  // An unfinished measurement, a null buffer or fewer than kMinSavedSamples samples writes
  // nothing.
  if (!measurementEnded || count < kMinSavedSamples || samples == nullptr) {
    message = "No new capture performed";
    return ESave::NoCapture;
  }
  return WriteTagged(wave, path, samples, count, fMin, fMax, microphone, "", message, layout, reference);
}

CRecordingFile::ESave CRecordingFile::SavePartial(CWave& wave, const char* path, const int16_t* samples, int32_t count,
                                                  double fMin, double fMax, const char* microphone, double cutAtSeconds,
                                                  std::string& message) {
  if (count <= 0 || samples == nullptr) {
    message = "No new capture performed";
    return ESave::NoCapture;
  }
  char partial[48];
  {
    const CClassicLocale classic;
    // Classic locale keeps a '.' in the cut time; the suffix is added to the album name.
    std::snprintf(partial, sizeof partial, " (partial, cut at %.1f s)", cutAtSeconds);
  }
  // Partial saves are always mono with the default layout.
  return WriteTagged(wave, path, samples, count, fMin, fMax, microphone, partial, message, CRecordingLayout{}, nullptr);
}

CRecordingFile::ESave CRecordingFile::WriteTagged(CWave& wave, const char* path, const int16_t* samples, int32_t count,
                                                  double fMin, double fMax, const char* microphone,
                                                  const char* nameSuffix, std::string& message,
                                                  const CRecordingLayout& layout, const int16_t* reference) {
  // errno is cleared so the message adds an error text only when CreateWave set one.
  errno = 0;
  const bool twoChannels = reference != nullptr;
  if (!wave.CreateWave(path, twoChannels ? 2 : 1)) {
    message = std::string("Cannot create ") + path + (errno != 0 ? std::string(": ") + CUtil::ErrorText(errno) : "");
    return ESave::CannotCreate;
  }
  // Set before writing so each early return below carries it; it is cleared on success.
  message = std::string("Cannot write ") + path;
  for (int32_t i = 0; i < count; ++i) {
    if (!wave.WriteSample(samples[i])) return ESave::CannotWrite;
    // With a reference, each frame is microphone then reference, so reference must hold count
    // samples.
    if (twoChannels && !wave.WriteSample(reference[i])) return ESave::CannotWrite;
  }
  CRecordingLayout written = layout;
  // The reference flag follows what was written, not what layout said.
  written.m_reference = twoChannels;
  CUtil::CopyText(wave.m_newSubtitle, written.Text().c_str());
  CUtil::CopyText(wave.m_newArtist, kProductName);
  CUtil::CopyText(wave.m_newAlbum, (std::string(CUtil::StripExtension(CUtil::FileTitle(path))) + nameSuffix).c_str());
  {
    const CClassicLocale classic;
    // Classic locale so RangeFromTitle can parse it back: 20 and 20000 give "20.00-20000.00 Hz".
    std::snprintf(wave.m_newTitle, sizeof wave.m_newTitle, "%.2lf-%.2lf Hz", fMin, fMax);
  }
  CUtil::CopyText(wave.m_newComment, microphone != nullptr ? microphone : "");
  if (!wave.CloseWave(true)) {
    // The writer's own error text, when it has one, replaces the generic message.
    if (!wave.WriteError().empty()) message = wave.WriteError();
    return ESave::CannotWrite;
  }
  message.clear();
  return ESave::Saved;
}

// Writes the samples with none of the tags WriteTagged sets; any failure returns false without a
// message.
bool CRecordingFile::WritePlain(CWave& wave, const char* path, const int16_t* samples, int32_t count) {
  if (!wave.CreateWave(path)) return false;
  for (int32_t i = 0; i < count; ++i)
    if (!wave.WriteSample(samples[i])) return false;
  return wave.CloseWave(false);
}
