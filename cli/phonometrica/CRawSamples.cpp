#include "cli/phonometrica/CRawSamples.h"

#include <cstdio>

#include "cli/phonometrica/CReplacedFile.h"

bool CRawSamples::WriteFile(const char* path, const int16_t* samples, int32_t count) {
  CReplacedFile file(path);
  FILE* stream = file.Stream();
  if (stream == nullptr) {
    return false;
  }
  for (int32_t n = 0; n < count; ++n) {
    const auto value = static_cast<uint16_t>(samples[n]);
    const unsigned char bytes[2] = {static_cast<unsigned char>(value & 0xFF),
                                    static_cast<unsigned char>(value >> 8)};
    if (std::fwrite(bytes, 1, 2, stream) != 2) {
      return false;
    }
  }
  return file.Commit();
}
