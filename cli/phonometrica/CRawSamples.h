#pragma once
// Raw signed 16-bit little-endian samples, one after the other.

#include <cstdint>
#include <string>

#include "common/picture/CFileReplace.h"

class CRawSamples {
 public:
  // Replaces `path` only when every sample was written; else `error` says why.
  // `dash`: whether "-" is standard output.
  static bool WriteFile(const char* path, const int16_t* samples, int32_t count, std::string& error,
                        CFileReplace::EDash dash = CFileReplace::EDash::File);
};
