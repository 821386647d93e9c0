#pragma once
// The container of a project file: an uncompressed tar archive (the POSIX
// ustar layout), so that `tar xf` takes a project apart with no tool of ours
// and nothing new is needed to write it. Only plain files are written and read.
#include <cstdio>
#include <string>
#include <vector>

class ProjectArchive {
 public:
  static constexpr size_t kMaxName = 99;  // bytes of an entry's name
  static constexpr size_t kMaxEntries = 1000;

  struct Entry {
    std::string m_name;   // "project.ini", "recordings/01.wav"
    std::string m_bytes;  // the file's contents
  };

  // The entries, then the archive's end; false when a name does not fit or the stream fails.
  static bool Write(FILE* stream, const std::vector<Entry>& entries, long long modified);
  // The archive's plain files in order; false, with why set, on anything damaged.
  static bool Read(const std::string& archive, std::vector<Entry>& entries, std::string& why);
};
