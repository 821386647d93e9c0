// LoadWavSamples on an arbitrary stream.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "wave/LoadWavSamples.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A private copy, so that a read past the input is caught at its end.
  std::vector<uint8_t> bytes(data, data + size);
  if (size == 0) return 0;
  FILE* stream = ::fmemopen(bytes.data(), size, "rb");
  if (stream == nullptr) return 0;
  CWavSamples out;
  LoadWavSamples(stream, out);
  return 0;
}
