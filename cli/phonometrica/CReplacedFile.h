#pragma once
// Writes a file so that it is replaced only when complete: the bytes go to a
// temporary file beside it, which is renamed over the target at Commit. On
// any failure the previous file stays intact and the temporary one is removed.

#include <cstdio>
#include <string>

class CReplacedFile {
public:
  explicit CReplacedFile(const char* path);
  ~CReplacedFile();
  CReplacedFile(const CReplacedFile&) = delete;
  CReplacedFile& operator=(const CReplacedFile&) = delete;

  // Null when the temporary file cannot be created.
  FILE* Stream() { return m_stream; }
  // Flushes, closes and renames; false (and nothing replaced) on any error.
  bool Commit();

private:
  std::string m_path;
  std::string m_temporary;
  FILE* m_stream = nullptr;
};
