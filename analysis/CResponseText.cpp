#include "analysis/CResponseText.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "analysis/CDeconvolution.h"
#include "analysis/CResponseBuilder.h"

namespace {

bool Ended(FILE* stream) { return std::ferror(stream) == 0; }

void PutLe(std::vector<unsigned char>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void PutTag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

bool CResponseText::WriteCsv(FILE* stream, const CResponse& r) {
  std::fprintf(stream, "frequency_hz,level_db,phase_deg\n");
  for (size_t i = 0; i < r.m_frequency.size(); ++i) {
    std::fprintf(stream, "%.6f,%.6f,%.4f\n", r.m_frequency[i], r.m_levelDb[i], r.m_phaseDeg[i]);
  }
  return Ended(stream);
}

bool CResponseText::WriteFrd(FILE* stream, const CResponse& r) {
  std::fprintf(stream, "* Phonometrica response: frequency (Hz), level (dB), phase (degrees)\n");
  std::fprintf(stream, "* delay removed from the phase: %lld samples at 48000 Hz\n", static_cast<long long>(r.m_delay));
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
  constexpr uint32_t kFloatFormat = 3;
  const uint32_t rate = CDeconvolution::kRate;
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 4);
  std::vector<unsigned char> out;
  PutTag(out, "RIFF");
  PutLe(out, 4 + (8 + 18) + (8 + 4) + (8 + dataBytes), 4);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutLe(out, 18, 4);
  PutLe(out, kFloatFormat, 2);
  PutLe(out, 1, 2);
  PutLe(out, rate, 4);
  PutLe(out, rate * 4, 4);
  PutLe(out, 4, 2);
  PutLe(out, 32, 2);
  PutLe(out, 0, 2);
  PutTag(out, "fact");
  PutLe(out, 4, 4);
  PutLe(out, static_cast<uint32_t>(samples.size()), 4);
  PutTag(out, "data");
  PutLe(out, dataBytes, 4);
  for (const double s : samples) {
    const float f = static_cast<float>(s);
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    PutLe(out, bits, 4);
  }
  return std::fwrite(out.data(), 1, out.size(), stream) == out.size() && Ended(stream);
}
