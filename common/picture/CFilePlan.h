#pragma once

#include "common/picture/CFileReplace.h"

#include <string>
#include <vector>

// The files one command reads and writes, checked together before any work: each
// input a readable regular file, each output writable (see CFileKind), no output
// equal to an input or to another output. "-" for an output that takes it as
// standard output is left out; elsewhere it is a file of that name.
class CFilePlan {
 public:
  // what: the option or role, for the message ("--csv", "the recording").
  void Input(const std::string& path, const char* what);
  void Output(const std::string& path, const char* what, CFileReplace::EDash dash = CFileReplace::EDash::File);

  // False, with `message` set to one line naming the file and why, when a file
  // does not fit.
  bool Check(std::string& message) const;

 private:
  struct CEntry {
    std::string m_path;
    const char* m_what;
  };
  std::vector<CEntry> m_inputs;
  std::vector<CEntry> m_outputs;
};
