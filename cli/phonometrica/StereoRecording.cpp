/*
 * Reads and writes the jig's two-channel WAV. Read opens any WAV through LoadWavSamples, refuses
 * anything but two 16-bit channels at the measurement rate, and splits the interleaved samples
 * into m_first and m_second. Write builds the 44-byte header and the data in memory and hands the
 * whole buffer to CFileReplace at once.
 */
#include "cli/phonometrica/StereoRecording.h"

#include <cstdio>

#include "audio/MeasurementSignal.h"
#include "common/picture/CFileReplace.h"
#include "wave/CWaveReadFile.h"
#include "wave/LoadWavSamples.h"

namespace {

constexpr int32_t kChannels = 2;
constexpr int32_t kBits = 16;
constexpr int32_t kRate = MeasurementSignal::kRate;

// Appends `size` bytes, lowest first; for example, 48000 (0xBB80) with size 4 gives 80 BB 00 00.
void PutLe(std::vector<uint8_t>& bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i)
    bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

bool StereoRecording::Read(const std::string& path, StereoRecording& out, std::string& error) {
  CWaveReadFile file;
  if (!file.Open(path.c_str())) {
    error = path + ": " + file.OpenProblem();
    return false;
  }
  CWavSamples samples;
  if (!LoadWavSamples(file.Release(), samples)) {
    error = path + ": not a WAV file of PCM samples";
    return false;
  }
  if (samples.channels != kChannels || samples.bits != kBits || samples.rate != kRate) {
    error = path + ": the jig's recording must be two channels of 16-bit samples at 48000 Hz";
    return false;
  }
  // The count is taken per channel: frame i holds channel 1 at 2i and channel 2 at 2i+1.
  out.m_first.resize(static_cast<size_t>(samples.count));
  out.m_second.resize(static_cast<size_t>(samples.count));
  for (size_t i = 0; i < out.m_first.size(); ++i) {
    out.m_first[i] = samples.samples[2 * i];
    out.m_second[i] = samples.samples[2 * i + 1];
  }
  return true;
}

bool StereoRecording::Write(const std::string& path, std::string& error) const {
  // The length of m_first sets the frame count, so m_second must hold at least as many samples.
  const auto dataBytes = static_cast<uint32_t>(m_first.size() * kChannels * sizeof(int16_t));
  std::vector<uint8_t> bytes;
  bytes.reserve(44 + dataBytes);
  const auto id = [&bytes](const char* text) { bytes.insert(bytes.end(), text, text + 4); };
  id("RIFF");
  // The RIFF size counts everything after this field: the 44-byte header minus the 8 bytes of
  // "RIFF" and the size, plus the data.
  PutLe(bytes, 36 + dataBytes, 4);
  id("WAVE");
  id("fmt ");
  PutLe(bytes, 16, 4);
  PutLe(bytes, 1, 2);  // PCM
  PutLe(bytes, kChannels, 2);
  PutLe(bytes, kRate, 4);
  // Byte rate and then block align: 48000 × 2 × 16 / 8 = 192000 bytes a second, and 4 bytes a
  // frame.
  PutLe(bytes, kRate * kChannels * kBits / 8, 4);
  PutLe(bytes, kChannels * kBits / 8, 2);
  PutLe(bytes, kBits, 2);
  id("data");
  PutLe(bytes, dataBytes, 4);
  for (size_t i = 0; i < m_first.size(); ++i) {
    // The unsigned cast keeps the two's-complement bits; for example, −1 is written as FF FF.
    PutLe(bytes, static_cast<uint16_t>(m_first[i]), 2);
    PutLe(bytes, static_cast<uint16_t>(m_second[i]), 2);
  }
  return CFileReplace::Write(path, bytes.data(), bytes.size(), error);
}
