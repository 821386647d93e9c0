#pragma once
// The window's preferences read without Qt and never written: the command line
// finds the calibration directory and a microphone's file exactly as the window
// does, and changes no preference. The file is the one QSettings keeps:
// $XDG_CONFIG_HOME/QZ/Phonometrica.conf, else ~/.config/QZ/Phonometrica.conf,
// an INI file whose values of the "Preferences" group are read as QSettings
// writes them (quotes, backslash escapes, "@@" for a leading "@").

#include "common/CPreferenceStore.h"

#include <map>
#include <string>

class CPreferencesFile : public CPreferenceStore {
 public:
  // Reads the store; a missing or unreadable store reads as empty.
  CPreferencesFile();
  // Reads the INI text given (for the tests).
  explicit CPreferencesFile(const std::string& text);

  static std::string StorePath();

  using CPreferenceStore::GetString;
  void GetString(char* destination, int32_t capacity, const char* name, const char* defaultText) override;
  // The command line changes no preference: nothing is stored.
  void SetString(const char*, const char*) override {}

 private:
  void Parse(const std::string& text);

  std::map<std::string, std::string> m_values;  // the group's texts that read as one string
};
