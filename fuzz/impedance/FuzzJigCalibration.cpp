// JigCalibration::Read on arbitrary bytes as a file's contents, and what it
// accepted applied to a curve (interpolation over whatever frequencies it holds).
#include <cstdint>
#include <cstdio>
#include <string>

#include "analysis/impedance/JigCalibration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  FILE* stream = fmemopen(bytes.data(), bytes.size() + 1, "r");
  if (stream == nullptr) return 0;
  JigCalibration jig;
  std::string error;
  const bool read = JigCalibration::Read(stream, jig, error);
  std::fclose(stream);
  if (read) {
    ComplexCurve ratio;
    for (const double f : {1.0, 10.0, 1000.0, 20000.0, 1e9}) {
      ratio.m_frequency.push_back(f);
      ratio.m_value.emplace_back(0.5, 0.1);
    }
    jig.Apply(ratio, 10.0);
  }
  return 0;
}
