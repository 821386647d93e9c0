/*
 * Resolves the user's calibration folder, then the example folders without it, through one
 * CDataDirectories built from the preferences and program folder.
 */
#include "common/CalibrationFolders.h"

#include "common/CDataDirectories.h"

CalibrationFolders CalibrationFolders::Find(CPreferenceStore& prefs, const char* exeDir) {
  CDataDirectories directories(prefs, exeDir);
  CalibrationFolders folders;
  folders.m_user = directories.UserDirectory(CDataDirectories::kCalibFiles);
  folders.m_examples = directories.ExampleDirectories(CDataDirectories::kCalibFiles, folders.m_user);
  return folders;
}
