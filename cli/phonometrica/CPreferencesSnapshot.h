#pragma once
// Keeps the window's preferences file as it was: read when made, put back (or
// removed again, with the folder made for it) when destroyed. The command line
// finds the calibration directory through the window's own code, which stores
// defaults back; a command run must not change what the window finds next time.

#include <string>

class CPreferencesSnapshot {
 public:
  CPreferencesSnapshot();
  ~CPreferencesSnapshot();
  CPreferencesSnapshot(const CPreferencesSnapshot&) = delete;
  CPreferencesSnapshot& operator=(const CPreferencesSnapshot&) = delete;

  // $XDG_CONFIG_HOME/QZ/Phonometrica.conf, else ~/.config/QZ/Phonometrica.conf.
  static std::string StorePath();

 private:
  std::string m_path;
  bool m_existed = false;        // anything at the store's path
  bool m_readable = false;       // a readable file, snapshotted in m_content
  bool m_folderExisted = false;  // QZ
  bool m_baseExisted = false;    // the configuration folder above it
  std::string m_content;
};
