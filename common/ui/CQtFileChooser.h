/*
 * Declares the desktop chooser. The owner window is not owned by the chooser and may be null, and
 * SetOwner can change it so that later dialogs open over a different window.
 */
#pragma once
#include "common/ui/CFileChooser.h"

class QWidget;

// The file and folder dialogs of the desktop, owned by one window.
class CQtFileChooser : public CFileChooser {
 public:
  explicit CQtFileChooser(QWidget* owner = nullptr) : m_owner(owner) {}
  void SetOwner(QWidget* owner) { m_owner = owner; }

  bool OpenFile(const char* defaultExt, const char* pattern, const char* initialDir, std::string& path) override;
  bool SaveFile(const char* defaultExt, const char* pattern, const char* initialDir, std::string& path) override;
  bool ChooseFolder(const char* start, std::string& folder) override;

 private:
  bool RunFileDialog(bool save, const char* defaultExt, const char* pattern, const char* initialDir, std::string& path);
  QWidget* m_owner;
};
