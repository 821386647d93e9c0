#pragma once
// The microphones' calibration files in the calibration directory, the
// correction of one file over a measurement's range, and the decision at a
// measurement's start whether that correction is applied. Plain C++: the
// window and the command line both use it, each with its own preferences.
//
// It owns the user's choice: the selected microphone and whether its
// calibration is applied, and keeps the curve's correction switch and the
// window's indicator in step with them: both show "applied" exactly while a
// listed microphone is selected and applied. Every file is read by
// CalibrationFile's rule.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CCalibrationPoints;
class CPreferenceStore;
class CPrompt;
class ResponseCurve;

class MicrophoneCalibrations {
 public:
  static constexpr const char* kInvalidCurve = "The response curve of the selected microphone is not valid";
  // kInvalidCurve with the reason the file is refused on a second line.
  static std::string InvalidCurveText(const std::string& path);

  MicrophoneCalibrations() = default;
  virtual ~MicrophoneCalibrations() = default;

  // The objects this works with; called once at start-up. Each may be null.
  void Attach(CPreferenceStore* prefs, ResponseCurve* curve, CPrompt* prompt);
  // The main window's calibration indicator, told whenever SelectedNameIfApplied() changes.
  void SetIndicator(std::function<void(bool on)> indicator) { m_indicator = std::move(indicator); }

  // The folder found at start-up (resolved) and the stored setting it came
  // from (stored). When start-up fell back to the examples because the stored
  // folder holds none, later scans keep that fallback until the setting changes.
  void SetStartDirectory(const char* resolved, const char* stored);
  // The folder the user chose: used and stored, whatever start-up found.
  void ChooseDirectory(const char* folder);
  // Folders of example files listed after the calibration folder, whatever it is.
  void SetExampleFolders(std::vector<std::string> folders) { m_examples = std::move(folders); }
  const std::vector<std::string>& ExampleFolders() const { return m_examples; }
  // The calibration folder and the example folders, for a message: "A or B".
  std::string SearchedFolders() const;
  // Re-reads the folder setting (another program may have changed it), then
  // lists the files: the calibration folder's first, then the examples'.
  // Returns how many files carry a calibration extension, -1 without a folder.
  int ScanCalibrationFiles();
  int FindMicrophone(const char* name);
  bool CheckCalibrationFile(int index);

  const std::string& Directory() const { return m_directory; }
  int32_t Count() const { return static_cast<int32_t>(m_names.size()); }
  const std::string& Name(int32_t index) const { return m_names[static_cast<size_t>(index)]; }
  const std::string& Path(int32_t index) const { return m_paths[static_cast<size_t>(index)]; }

  // The correction of a file over [fMin, fMax] on the curve's correction grid
  // (out holds ResponseCurve::kCorrectionSize entries). False, with out
  // unchanged, for a refused file; Refusal() and Warnings() tell of the last read.
  bool ReadCalibrationCurve(const char* path, double fMin, double fMax, double* out);
  // The correction of file index over [fMin, fMax] into the attached curve.
  bool LoadCorrection(int32_t index, double fMin, double fMax);
  const std::string& Refusal() const { return m_refusal; }
  const std::vector<std::string>& Warnings() const { return m_warnings; }

  void PrepareCalibration(double fMin, double fMax);

  int32_t SelectedMicrophone() const { return m_selectedMicrophone; }
  void SetSelected(int32_t index);
  bool CalibrationApplied() const { return m_calibrationApplied; }
  void SetCalibrationApplied(bool on);
  // The selected microphone's name while its correction is applied, else empty.
  std::string SelectedNameIfApplied() const;

 private:
  // Reads path by the rule into points; records the refusal and the warnings.
  bool Read(const char* path, CCalibrationPoints& points);
  // The curve's correction switch and the indicator follow the state.
  void UpdateCorrectionSwitch();
  // Lists the readable files of folder; returns how many carry a calibration extension.
  int ListFolder(const std::string& folder);
  void StoreSelectedName(const char* name);
  std::string StoredSelectedName();
  void FollowStoredDirectory();

  std::string m_directory;
  std::vector<std::string> m_paths;
  std::vector<std::string> m_names;
  std::vector<std::string> m_examples;
  std::string m_shownName;        // SelectedNameIfApplied() as the indicator last heard it
  std::string m_replacedSetting;  // the stored folder start-up replaced by a fallback
  std::string m_refusal;
  std::vector<std::string> m_warnings;
  CPreferenceStore* m_prefs = nullptr;
  ResponseCurve* m_curve = nullptr;
  int32_t m_selectedMicrophone = -1;
  bool m_calibrationApplied = false;
  CPrompt* m_prompt = nullptr;
  std::function<void(bool)> m_indicator;
};
