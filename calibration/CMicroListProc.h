#pragma once
// The list of microphone calibration files in the calibration directory, the
// correction curve of one file over a measurement's range, and the decision at
// a measurement's start whether that correction is applied.
//
// It owns the user's choice: the selected microphone and whether its
// calibration is applied, and keeps the curve's correction switch in step with
// them (on while applied with a microphone selected). The correction goes to the
// curve's m_calibCorrection, the file's first 2000 points (sorted by frequency)
// to m_calibFileLogFreq and m_calibFileLevel.
#include "common/CUtil.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CGraphical;
class CPreferences;
class CPrompt;

class CMicroListProc {
 public:
  static constexpr int32_t kCorrectionPoints = 1000;  // entries 0..999 sampled, 1000 and 1001 repeat 999
  static constexpr double kCheckFMin = 20.0;
  static constexpr double kCheckFMax = 200000.0;
  static constexpr const char* kInvalidCurve = "The response curve of the selected microphone is not valid";
  // kInvalidCurve with the reason the file gives on a second line, when it has one.
  static std::string InvalidCurveText(const std::string& path);

  CMicroListProc() = default;
  virtual ~CMicroListProc() = default;

  // The application's objects this works with; called once at start-up.
  void Attach(CPreferences* prefs, CGraphical* graph, CPrompt* prompt);
  // The main window's calibration indicator, told of every change of state.
  void SetIndicator(std::function<void(bool on)> indicator) { m_indicator = std::move(indicator); }

  // The folder found at start-up (resolved) and the stored setting it came
  // from (stored). When start-up fell back to the examples because the stored
  // folder holds none, later scans keep that fallback until the setting changes.
  void SetStartDirectory(const char* resolved, const char* stored);
  // The folder the user chose: used and stored, whatever start-up found.
  void ChooseDirectory(const char* folder);
  // Re-reads the folder setting (another program may have changed it), then lists the files.
  int ScanCalibrationFiles();
  int FindMicrophone(const char* name);
  bool CheckCalibrationFile(int index);
  // out holds 1002 entries. False, with out unchanged, for a file that cannot
  // be read or holds no point (CalibrationFileProblem says which).
  bool ReadCalibrationCurve(const char* path, double fMin, double fMax, double* out);
  void PrepareCalibration(double fMin, double fMax);

  int32_t SelectedMicrophone() const { return m_selectedMicrophone; }
  void SetSelected(int32_t index);
  bool CalibrationApplied() const { return m_calibrationApplied; }
  // Records the applied state without telling the indicator (the indicator's
  // own change calls this).
  void SetCalibrationApplied(bool on);
  // The selected microphone's name while its correction is applied, else empty.
  std::string SelectedNameIfApplied() const;

  char m_calibDir[CUtil::kPathSize] = {};
  std::vector<std::string> m_calibPaths;
  std::vector<std::string> m_calibNames;
  int32_t m_calibCount = 0;

 private:
  void SetApplied(bool on);
  void UpdateCorrectionSwitch();
  void StoreSelectedName(const char* name);
  std::string StoredSelectedName();

  void FollowStoredDirectory();

  std::string m_replacedSetting;  // the stored folder start-up replaced by a fallback
  CPreferences* m_prefs = nullptr;
  CGraphical* m_graph = nullptr;
  int32_t m_selectedMicrophone = -1;
  bool m_calibrationApplied = false;
  CPrompt* m_prompt = nullptr;
  std::function<void(bool)> m_indicator;
};
