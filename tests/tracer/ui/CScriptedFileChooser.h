#pragma once
// File dialogs answered from a script; each call is recorded.
#include "common/ui/CFileChooser.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class CScriptedFileChooser : public CFileChooser {
 public:
  struct Call {
    bool save = false;
    std::string defaultExt, pattern, initialDir;
  };

  // The next dialog returns path; an empty path cancels it.
  void QueuePath(const std::string& path) { m_paths.push_back(path); }
  const std::vector<Call>& Calls() const { return m_calls; }
  // Runs while each dialog would be open, to look at the windows then.
  std::function<void()> m_whileOpen;

  bool OpenFile(const char* defaultExt, const char* pattern, const char* initialDir, std::string& path) override {
    return Answer(false, defaultExt, pattern, initialDir, path);
  }
  bool SaveFile(const char* defaultExt, const char* pattern, const char* initialDir, std::string& path) override {
    return Answer(true, defaultExt, pattern, initialDir, path);
  }
  bool ChooseFolder(const char*, std::string&) override { return false; }

 private:
  bool Answer(bool save, const char* ext, const char* pattern, const char* dir, std::string& path) {
    m_calls.push_back({save, ext, pattern, dir});
    if (m_whileOpen) m_whileOpen();
    if (m_paths.empty()) return false;
    path = m_paths.front();
    m_paths.pop_front();
    return !path.empty();
  }

  std::deque<std::string> m_paths;
  std::vector<Call> m_calls;
};
