#pragma once
// File and folder dialogs behind one interface, so that tests can answer them.
#include <string>

class CFileChooser {
 public:
  virtual ~CFileChooser() = default;

  // Open dialog: the file must exist. defaultExt without its dot ("wav"),
  // pattern the initial name ("*.wav"), initialDir used only when it is an
  // existing directory. Returns false when the user cancels.
  virtual bool OpenFile(const char* defaultExt, const char* pattern, const char* initialDir, std::string& path) = 0;

  // Save dialog with an overwrite prompt; same parameters.
  virtual bool SaveFile(const char* defaultExt, const char* pattern, const char* initialDir, std::string& path) = 0;

  // Folder chooser starting at start; result is the confirmed folder.
  virtual bool ChooseFolder(const char* start, std::string& folder) = 0;
};
