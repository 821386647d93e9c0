// ReadWaveInfo on arbitrary file contents.
#include <cstdint>
#include <cstdio>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "wave/CWave.h"

namespace {

// The reader takes a path: give it a memory file, rewritten for every input.
int MemoryFile() { return ::memfd_create("wave-info", MFD_CLOEXEC); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = MemoryFile();
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  static CWave wave;
  if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != ssize_t(size)) return 0;
  wave.ReadWaveInfo(path.c_str(), true);
  return 0;
}
