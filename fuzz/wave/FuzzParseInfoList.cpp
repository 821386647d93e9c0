// ParseInfoList on arbitrary list contents.
#include <cstdint>
#include <vector>

#include "wave/CWave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CWave wave;
  const std::vector<uint8_t> contents(data, data + size);
  // The static wave serves every input without ClearRecord; CountTags then reads whatever parsing
  // left.
  wave.ParseInfoList(contents.data(), contents.size());
  wave.CountTags();
  return 0;
}
