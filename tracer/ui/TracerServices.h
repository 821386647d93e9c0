#pragma once
// The long-lived objects the windows of Curvitrace work through, and the few
// calls they make on the preferences and the prompt. The application owns them.
#include <functional>
#include <string>

class QWidget;
class CPreferences;
class CPrompt;
class CFileChooser;
class CTraceChart;

struct TracerServices {
  // What to do with an extracted curve that was not saved, when quitting.
  enum class UnsavedChoice { Save, Discard, Cancel };

  CPreferences* m_prefs = nullptr;
  CPrompt* m_prompt = nullptr;
  CFileChooser* m_files = nullptr;
  CTraceChart* m_chart = nullptr;
  // Hangs the desktop's message boxes and file dialogs on a window, so that they
  // stay above it: the overlay while it is up (it stays on top of everything
  // else), the main window otherwise. Empty where the dialogs are scripted.
  std::function<void(QWidget*)> m_setDialogOwner;

  // Asks whether to save the unsaved curve before quitting; empty where the
  // answer is scripted or nobody can be asked (the work is then kept: Cancel).
  std::function<UnsavedChoice(QWidget* owner)> m_askUnsaved;

  void SetDialogOwner(QWidget* owner) const {
    if (m_setDialogOwner) m_setDialogOwner(owner);
  }
  UnsavedChoice AskUnsaved(QWidget* owner) const { return m_askUnsaved ? m_askUnsaved(owner) : UnsavedChoice::Cancel; }

  // A message box with an OK button; title nullptr is the program's default.
  void Message(const char* text, const char* title = nullptr) const;
  // The same, system-modal where the desktop has such a thing.
  void SystemMessage(const char* text) const;

  // A directory preference ("CalibFiles", "Graphics") read with current as the
  // default; the default is written back when the stored value is blank.
  std::string ReadDirectory(const char* name, const std::string& current) const;
  void WriteDirectory(const char* name, const std::string& value) const;

  // The overlay's opacity in percent; false when it cannot be read.
  bool ReadAlpha(int& percent) const;
  void WriteAlpha(int percent) const;
};
