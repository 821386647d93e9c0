// Prints where the programs installed in BIN_DIR find their help files and
// calibration files, by the same data-directory rules the programs use at
// start-up; the package check compares these with the installed tree.
//   phono_installed_paths BIN_DIR
#include "common/CDataDirectories.h"
#include "common/CPreferences.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: phono_installed_paths BIN_DIR\n");
    return 2;
  }
  const char* binDir = argv[1];
  for (const char* help : {"Phonometrica.html", "Curvitrace.html"})
    std::printf("help %s: %s\n", help, CDataDirectories::FindHelpFile(binDir, help).c_str());
  CPreferences prefs;
  if (!prefs.Open()) {
    std::fprintf(stderr, "phono_installed_paths: cannot open the preferences\n");
    return 1;
  }
  CDataDirectories directories(prefs, binDir);
  std::printf("CalibFiles: %s\n", directories.Resolve(CDataDirectories::kCalibFiles).c_str());
  return 0;
}
