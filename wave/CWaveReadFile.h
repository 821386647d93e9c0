#pragma once
// A read-only byte stream with 64-bit positions that knows its own size, so that
// no length field of a file is ever trusted beyond the bytes really present.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class CWaveReadFile {
 public:
  CWaveReadFile() = default;
  explicit CWaveReadFile(std::FILE* adopted);  // takes ownership, reads from the start
  ~CWaveReadFile();
  CWaveReadFile(const CWaveReadFile&) = delete;
  CWaveReadFile& operator=(const CWaveReadFile&) = delete;

  // Opens a regular file; a directory, FIFO, device or socket is refused
  // without waiting on it. On failure OpenProblem() says why in words.
  bool Open(const char* path);
  const std::string& OpenProblem() const { return m_openProblem; }
  void Close();
  // Hands the open stream over to the caller, who closes it.
  std::FILE* Release();
  bool IsOpen() const { return m_file != nullptr; }

  // Reads up to n bytes; returns how many came.
  size_t Read(void* destination, size_t n);
  // Reads exactly n bytes or reports false.
  bool ReadExact(void* destination, size_t n) { return Read(destination, n) == n; }
  bool SeekTo(uint64_t position);
  // Moves past a chunk whose contents start at start: its stated size, and
  // after an odd size the pad byte when there is one (a NUL there; a chunk
  // identifier never starts with one, so a writer that left the pad out is
  // read too).
  bool SkipChunk(uint64_t start, uint64_t size);
  uint64_t Position() const { return m_position; }
  uint64_t Size() const { return m_size; }
  // Bytes between the current position and the end of the file.
  uint64_t Remaining() const { return m_position < m_size ? m_size - m_position : 0; }

 private:
  void Adopt(std::FILE* file);

  std::FILE* m_file = nullptr;
  uint64_t m_position = 0;
  uint64_t m_size = 0;
  std::string m_openProblem;
};
