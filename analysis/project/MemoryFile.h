#pragma once
// Bytes held in memory behind a file name, for the readers that open what they
// read by name (a recording, a calibration file) when the bytes come out of a
// project: nothing is written to disk and nothing is left behind.
#include <string>

class MemoryFile {
 public:
  explicit MemoryFile(const std::string& bytes);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // False when the memory could not be had.
  bool Valid() const { return m_fd >= 0; }
  // The name that opens the bytes (empty when not Valid).
  const std::string& Path() const { return m_path; }
  // The bytes as they now are (after a writer wrote through Path()).
  std::string Bytes() const;

 private:
  int m_fd = -1;
  std::string m_path;
};
