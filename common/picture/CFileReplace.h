#pragma once

#include "common/picture/CFileKind.h"

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

// Writes a whole file so that a failure never costs the previous file of that name:
// the bytes go to a new, uniquely named file beside the target, which is renamed
// over it only when everything was written. A symbolic link is written through to
// the file it names (the link stays); a replaced file keeps its permission bits
// and, where allowed, its owner. A character device or a pipe that a program reads
// (/dev/null, /dev/stdout, a shell's >(...)) is written in place; a directory, a
// block device, a socket or a FIFO nobody reads is refused before anything is made.
// "-" is standard output when the caller allows it (text outputs).
class CFileReplace {
 public:
  static constexpr const char* kStandardOutput = "-";
  enum class EDash { File, StandardOutput };

  explicit CFileReplace(std::string path, EDash dash = EDash::File);
  ~CFileReplace();  // removes a temporary file that was not committed
  CFileReplace(const CFileReplace&) = delete;
  CFileReplace& operator=(const CFileReplace&) = delete;

  // Checks the target and opens where the bytes go; false with Error() set.
  bool Open();
  FILE* Stream() { return m_stream; }
  // The file the bytes go to until Commit (for writers that open it by name);
  // the stream is closed first.
  std::string ReleaseToName();
  // Flushes and, for a replaced file, renames; false (nothing replaced) on error.
  bool Commit();
  // "cannot write PATH: reason" ("cannot write standard output: reason").
  const std::string& Error() const { return m_error; }

  // The whole of data as the file path.
  static bool Write(const std::string& path, const void* data, std::size_t size);
  static bool Write(const std::string& path, const void* data, std::size_t size, std::string& error);
  // What `writer` puts into the stream as the file path; false, with `error` set,
  // when the writer or the file failed.
  static bool Write(const std::string& path, EDash dash, const std::function<bool(FILE*)>& writer, std::string& error);

 private:
  bool Fail(const std::string& why);
  bool FailErrno();
  // The path, or "standard output" for "-" taken as that.
  std::string Subject() const;

  std::string m_path;
  EDash m_dash;
  CFileKind::EOutput m_kind = CFileKind::EOutput::Replace;
  std::string m_target;     // m_path with links followed
  std::string m_temporary;  // while a replacement is open
  FILE* m_stream = nullptr;
  bool m_released = false;
  std::string m_error;
};
