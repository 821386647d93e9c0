/*
 * Writes int16 samples as raw little-endian bytes through CFileReplace, which replaces the target
 * only when every write succeeded. The dash argument decides whether "-" means standard output.
 */
#include "cli/phonometrica/CRawSamples.h"

#include <cstdio>

#include "common/picture/CFileReplace.h"

bool CRawSamples::WriteFile(const char* path, const int16_t* samples, int32_t count, std::string& error,
                            CFileReplace::EDash dash) {
  return CFileReplace::Write(
      path, dash,
      [&](FILE* stream) {
        bool ok = true;
        for (int32_t n = 0; ok && n < count; ++n) {
          // The unsigned cast keeps the two's-complement bits: -2 becomes 0xFFFE and is written as
          // FE then FF, low byte first.
          const auto value = static_cast<uint16_t>(samples[n]);
          const unsigned char bytes[2] = {static_cast<unsigned char>(value & 0xFF),
                                          static_cast<unsigned char>(value >> 8)};
          // Writing stops at the first short write, and the false result makes CFileReplace keep
          // the old file.
          ok = std::fwrite(bytes, 1, 2, stream) == 2;
        }
        return ok;
      },
      error);
}
