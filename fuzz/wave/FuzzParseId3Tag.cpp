// ParseId3Tag on an arbitrary tag.
#include <cstdint>
#include <vector>

#include "wave/CWave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CWave wave;
  const std::vector<uint8_t> tag(data, data + size);
  // The static wave serves every input, so its record is cleared before each parse.
  wave.ClearRecord();
  wave.ParseId3Tag(tag.data(), tag.size());
  wave.CountTags();
  return 0;
}
