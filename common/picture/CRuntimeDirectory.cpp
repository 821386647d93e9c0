#include "common/picture/CRuntimeDirectory.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

void CRuntimeDirectory::Provide() {
  const char* set = std::getenv("XDG_RUNTIME_DIR");
  if (set != nullptr && set[0] != '\0') return;
  char path[64];
  std::snprintf(path, sizeof path, "/tmp/runtime-%u", static_cast<unsigned>(::getuid()));
  ::mkdir(path, 0700);
  struct stat info {};
  // Only a directory of our own that nobody else can enter is used.
  if (::lstat(path, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return;
  if ((info.st_mode & 0777) != 0700 && ::chmod(path, 0700) != 0) return;
  ::setenv("XDG_RUNTIME_DIR", path, 1);  // NOLINT(concurrency-mt-unsafe): no other thread yet
}
