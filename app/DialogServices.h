#pragma once
// The dialogs a window asks the user through: message boxes and questions,
// file and folder choosers, the print dialog. The program passes the desktop's
// own; tests pass scripted ones.
class CFileChooser;
class CPrintSetup;
class CPrompt;

struct DialogServices {
  CPrompt& m_prompt;
  CFileChooser& m_files;
  CPrintSetup& m_print;
};
