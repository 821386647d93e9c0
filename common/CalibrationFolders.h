#pragma once
// The calibration folders both programs use: the user's own, where Curvitrace
// saves and the CalibFiles preference points, and the example files installed
// with the programs. Phonometrica lists the microphones of all of them.
#include <string>
#include <vector>

class CPreferenceStore;

struct CalibrationFolders {
  std::string m_user;
  std::vector<std::string> m_examples;  // never the user's folder

  // Reads (and, when missing, stores) the preference; exeDir is the program's folder.
  static CalibrationFolders Find(CPreferenceStore& prefs, const char* exeDir);
};
