/*
 * Writes a CResponse to an already open stream: CSV or FRD levels and phase, a distortion table,
 * or an impulse response as a mono 32-bit float WAV built in memory and written in one fwrite.
 * Each writer's result is whether the stream's error flag is clear afterwards. Nothing here
 * flushes or closes the stream, so errors that appear only on flush or close are not seen.
 */
#include "analysis/CResponseText.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "analysis/CDeconvolution.h"
#include "analysis/CResponseBuilder.h"
#include "wave/WaveBytes.h"

namespace {

// True while the stream's error flag is clear. A failed fprintf anywhere before sets the flag, so
// one check at the end covers every line.
bool Ended(FILE* stream) { return std::ferror(stream) == 0; }

}  // namespace

bool CResponseText::WriteCsv(FILE* stream, const CResponse& r) {
  for (const std::string& note : r.m_notes)
    std::fprintf(stream, "# %s\n", note.c_str());
  std::fprintf(stream, "frequency_hz,level_db,phase_deg\n");
  for (size_t i = 0; i < r.m_frequency.size(); ++i) {
    // Assumes m_levelDb and m_phaseDeg are at least as long as m_frequency.
    std::fprintf(stream, "%.6f,%.6f,%.4f\n", r.m_frequency[i], r.m_levelDb[i], r.m_phaseDeg[i]);
  }
  return Ended(stream);
}

bool CResponseText::WriteFrd(FILE* stream, const CResponse& r) {
  std::fprintf(stream, "* Phonometrica response: frequency (Hz), level (dB), phase (degrees)\n");
  std::fprintf(stream, "* delay removed from the phase: %lld samples at %d Hz\n", static_cast<long long>(r.m_delay),
               CDeconvolution::kRate);
  for (const std::string& note : r.m_notes)
    std::fprintf(stream, "* %s\n", note.c_str());
  for (size_t i = 0; i < r.m_frequency.size(); ++i) {
    std::fprintf(stream, "%.6f %.6f %.4f\n", r.m_frequency[i], r.m_levelDb[i], r.m_phaseDeg[i]);
  }
  return Ended(stream);
}

bool CResponseText::WriteDistortion(FILE* stream, const CResponse& r) {
  std::fprintf(stream, "frequency_hz,fundamental_db,h2_dbc,h3_dbc,h4_dbc,h5_dbc,thd_percent\n");
  for (const CDistortionPoint& p : r.m_distortion) {
    std::fprintf(stream, "%.6f,%.6f", p.m_frequency, p.m_fundamentalDb);
    for (const double dbc : p.m_harmonicDbc) {
      // A harmonic above the sweep becomes an empty field, so every row still has seven columns.
      if (std::isnan(dbc)) {
        std::fputs(",", stream);
      } else {
        std::fprintf(stream, ",%.4f", dbc);
      }
    }
    std::fprintf(stream, ",%.6f\n", p.m_thdPercent);
  }
  return Ended(stream);
}

bool CResponseText::WriteFloatWave(FILE* stream, const std::vector<double>& samples) {
  constexpr uint16_t kFloatFormat = 3;
  // 12 bytes for RIFF and WAVE, 26 for the 18-byte fmt chunk, 12 for fact and 8 for the data
  // header, 58 in all.
  constexpr uint32_t kHeaderBytes = 12 + (8 + 18) + (8 + 4) + 8;  // RIFF, fmt, fact and data headers
  const uint32_t rate = CDeconvolution::kRate;
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 4);
  std::vector<uint8_t> out;
  out.reserve(kHeaderBytes + dataBytes);
  WaveBytes::AppendId(out, "RIFF");
  // The RIFF size counts everything after this field. For 1000 samples that is 4 + 26 + 12 + 4008
  // = 4050, making a 4058-byte file.
  WaveBytes::AppendLe32(out, 4 + (8 + 18) + (8 + 4) + (8 + dataBytes));
  WaveBytes::AppendId(out, "WAVE");
  WaveBytes::AppendId(out, "fmt ");
  // Format 3 is IEEE float. Its fmt chunk is the 18-byte form, whose last field (cbSize) is
  // written as 0 below.
  WaveBytes::AppendLe32(out, 18);
  WaveBytes::AppendLe16(out, kFloatFormat);
  WaveBytes::AppendLe16(out, 1);
  WaveBytes::AppendLe32(out, rate);
  // The byte rate is four bytes a sample for one channel, followed by a block align of 4 and 32
  // bits per sample.
  WaveBytes::AppendLe32(out, rate * 4);
  WaveBytes::AppendLe16(out, 4);
  WaveBytes::AppendLe16(out, 32);
  WaveBytes::AppendLe16(out, 0);
  WaveBytes::AppendId(out, "fact");
  WaveBytes::AppendLe32(out, 4);
  // The fact chunk holds the number of sample frames.
  WaveBytes::AppendLe32(out, static_cast<uint32_t>(samples.size()));
  WaveBytes::AppendId(out, "data");
  WaveBytes::AppendLe32(out, dataBytes);
  for (const double s : samples) {
    const float f = static_cast<float>(s);
    uint32_t bits = 0;
    // memcpy moves the float's bit pattern into an integer so it can be written little-endian.
    std::memcpy(&bits, &f, 4);
    WaveBytes::AppendLe32(out, bits);
  }
  return std::fwrite(out.data(), 1, out.size(), stream) == out.size() && Ended(stream);
}
