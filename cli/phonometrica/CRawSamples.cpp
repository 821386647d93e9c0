#include "cli/phonometrica/CRawSamples.h"

#include <cstdio>

#include "common/picture/CFileReplace.h"

bool CRawSamples::WriteFile(const char* path, const int16_t* samples, int32_t count, std::string& error) {
  CFileReplace file(path);
  bool ok = file.Open();
  for (int32_t n = 0; ok && n < count; ++n) {
    const auto value = static_cast<uint16_t>(samples[n]);
    const unsigned char bytes[2] = {static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>(value >> 8)};
    ok = std::fwrite(bytes, 1, 2, file.Stream()) == 2;
  }
  ok = ok && file.Commit();
  if (!ok) {
    error = file.Error().empty() ? std::string("cannot write ") + path : file.Error();
  }
  return ok;
}
