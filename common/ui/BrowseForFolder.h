#pragma once
class QWidget;

// Caption of the folder chooser; both programs use it to pick their calibration folder.
inline constexpr const char* kFolderChooserCaption = "Folder where the Microphone Charts are located";

// Lets the user choose a folder, starting at start (the current directory when
// start is empty or missing). On confirmation result receives the folder
// (at most 517 characters and a NUL) and true is returned. result must hold 518 bytes.
bool BrowseForFolder(QWidget* owner, const char* start, char* result);
