#pragma once
// The data directories of both programs (calibration files, recordings,
// pictures) and their help file, found at start-up.
//
// Each directory is the stored preference of its name, or, when that is
// empty, the name under the base directory (stored back). When no file with
// one of its extensions lies in it or below, a directory of that name beside
// the executable's directory, or in the installed share/phonometrica beside
// it, that holds such files is used instead, without changing the preference.
//
// The base directory is InstallDataDir when set, else the executable's
// directory when it is writable (a build tree), else
// $XDG_DATA_HOME/Phonometrica (~/.local/share/Phonometrica). In that user
// data directory the default directories are created when missing.
#include <string>
#include <vector>

class CPreferenceStore;

class CDataDirectories {
 public:
  struct Directory {
    const char* name;
    std::vector<std::string> extensions;
  };
  static const Directory kCalibFiles;
  static const Directory kWav;
  static const Directory kCurves;
  static const Directory kGraphics;

  // Reads (and, when missing, writes) InstallDataDir.
  CDataDirectories(CPreferenceStore& prefs, const char* exeDir);

  const std::string& InstallDataDir() const { return m_installDataDir; }
  const std::string& BaseDirectory() const { return m_baseDir; }

  // The directory to use for dir, made absolute: the user's own when it holds
  // files, else the first example directory that does, else the user's own.
  std::string Resolve(const Directory& dir);
  // The stored directory of dir (or its default, stored and, in the user's
  // data directory, created), made absolute: where the user's files go.
  std::string UserDirectory(const Directory& dir);
  // The directories of that name beside the program and in its installed
  // share folder that hold files of dir, made absolute, without userDir.
  std::vector<std::string> ExampleDirectories(const Directory& dir, const std::string& userDir) const;

  // exeDir/fileName, else exeDir/../Doc/fileName, else the installed
  // share/phonometrica/Doc/fileName; empty when none holds a file.
  // The places the help file is looked for, in order.
  static std::vector<std::string> HelpFileCandidates(const char* exeDir, const char* fileName);
  static std::string FindHelpFile(const char* exeDir, const char* fileName);

 private:
  static std::string ChooseBase(const std::string& installDataDir, const std::string& exeDir);

  CPreferenceStore& m_prefs;
  std::string m_exeDir;
  std::string m_installDataDir;
  std::string m_baseDir;
};
