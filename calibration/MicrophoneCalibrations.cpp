/*
 * Keeps the list of calibration files and the user's choice of microphone. m_paths and m_names are
 * parallel vectors in listing order, and the choice is stored in the preferences under the
 * CalibFiles and MicroSelected values. ScanCalibrationFiles rebuilds the list and reselects the
 * stored name. Read judges a file through CalibrationFile and copies its refusal and warnings.
 * PrepareCalibration, called before a measurement, loads the selected file's correction into the
 * curve and asks once whether to apply it. The selection and the applied flag change only through
 * SetSelected and SetCalibrationApplied, which keep the curve's switch and the indicator in step.
 */
#include "calibration/MicrophoneCalibrations.h"

#include "calibration/CalibrationFile.h"
#include "common/CPreferenceStore.h"
#include "common/CPrompt.h"
#include "common/CUtil.h"
#include "common/CalibrationText.h"
#include "curve/ResponseCurve.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kCalibFilesValue = "CalibFiles";
constexpr const char* kMicroSelectedValue = "MicroSelected";
constexpr const char* kQuestionTitle = "Phonometrica";
constexpr const char* kApplyQuestion = "Do you want to apply the calibration with microphone \"%s\"?";
constexpr double kCheckFMin = 20.0;
constexpr double kCheckFMax = 20000.0;
const std::vector<std::string> kCalibExtensions = {".txt", ".frd"};

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  // The error_code overload returns false instead of throwing for a missing or unreachable path.
  return std::filesystem::is_directory(path, ec);
}

bool CanRead(const std::string& path) {
  // A file whose size reads as 0 is not listed, and neither is one that cannot be opened.
  if (CalibrationFileSize(path.c_str()) == 0) return false;
  FILE* file = CUtil::OpenChecked(path.c_str(), "r");
  if (file == nullptr) return false;
  fclose(file);
  return true;
}

}  // namespace

void MicrophoneCalibrations::Attach(CPreferenceStore* prefs, ResponseCurve* curve, CPrompt* prompt) {
  m_prefs = prefs;
  m_curve = curve;
  m_prompt = prompt;
  // Brings the curve's switch and the indicator into line with the current state as soon as the
  // curve is known.
  UpdateCorrectionSwitch();
}

void MicrophoneCalibrations::SetStartDirectory(const char* resolved, const char* stored) {
  m_directory = resolved;
  // If start-up resolved a stored "/a" to an example folder, "/a" is kept as the replaced setting;
  // when the two agree, the replaced setting is empty.
  m_replacedSetting = std::string(stored) != resolved ? stored : "";
}

void MicrophoneCalibrations::ChooseDirectory(const char* folder) {
  m_directory = folder;
  m_replacedSetting.clear();
  if (m_prefs != nullptr) m_prefs->SetString(folder, kCalibFilesValue);
}

void MicrophoneCalibrations::FollowStoredDirectory() {
  if (m_prefs == nullptr) return;
  char stored[CUtil::kPathSize];
  m_prefs->GetString(stored, kCalibFilesValue, m_directory.c_str());
  // While the stored setting is still the one start-up replaced, the fallback folder stays; once
  // the setting holds anything else, that setting is followed and the fallback is forgotten.
  if (!m_replacedSetting.empty() && m_replacedSetting == stored) return;
  m_replacedSetting.clear();
  m_directory = stored;
}

int MicrophoneCalibrations::ScanCalibrationFiles() {
  // The old indices mean nothing once the lists are rebuilt, so the selection is dropped first.
  SetSelected(-1);
  FollowStoredDirectory();
  if (m_directory.empty()) return -1;
  m_paths.clear();
  m_names.clear();
  int found = ListFolder(m_directory);
  for (const std::string& folder : m_examples) {
    // An example folder equal to the calibration folder is skipped so that its files are not
    // listed twice.
    if (folder != m_directory) found += ListFolder(folder);
  }
  const std::string stored = StoredSelectedName();
  for (int32_t i = 0; i < Count(); ++i) {
    // Names compare without case, and the loop does not stop at a match, so with two matching
    // names the later one is selected.
    if (!stored.empty() && CUtil::CompareNoCase(stored.c_str(), Name(i).c_str()) == 0) SetSelected(i);
  }
  return found;
}

int MicrophoneCalibrations::ListFolder(const std::string& folder) {
  if (!IsDirectory(folder)) return 0;
  std::vector<std::string> listed;
  CUtil::FindFiles(folder.c_str(), listed, kCalibExtensions);
  for (const std::string& path : listed) {
    if (CanRead(path)) {
      m_paths.push_back(path);
      m_names.push_back(CUtil::FileStem(path.c_str()));
    }
  }
  // Counts every file found with the extension, readable or not: three files found with one of
  // them empty gives 3 while adding only two entries.
  return static_cast<int>(listed.size());
}

std::string MicrophoneCalibrations::SearchedFolders() const {
  std::string text = m_directory;
  for (const std::string& folder : m_examples) {
    if (folder != m_directory) text += " or " + folder;
  }
  return text;
}

int MicrophoneCalibrations::FindMicrophone(const char* name) {
  // Rescans first so that the index returned refers to the fresh list; a name whose file is
  // refused also gives -1.
  ScanCalibrationFiles();
  for (int32_t i = 0; i < Count(); ++i) {
    if (CUtil::CompareNoCase(Name(i).c_str(), name) == 0) return CheckCalibrationFile(i) ? i : -1;
  }
  return -1;
}

bool MicrophoneCalibrations::CheckCalibrationFile(int index) {
  if (index < 0 || index >= Count()) return false;
  // The sampled curve is thrown away because only acceptance matters; Refusal() and Warnings() are
  // still updated by the read.
  double scratch[ResponseCurve::kCorrectionSize];
  return ReadCalibrationCurve(Path(index).c_str(), kCheckFMin, kCheckFMax, scratch);
}

bool MicrophoneCalibrations::Read(const char* path, CCalibrationPoints& points) {
  CalibrationFile file;
  // A null path is refused, leaving the empty refusal and warnings of a file that was never
  // loaded.
  const bool accepted = path != nullptr && file.Load(path);
  m_refusal = file.Refusal();
  m_warnings = file.Warnings();
  if (accepted) points = file.Points();
  return accepted;
}

bool MicrophoneCalibrations::ReadCalibrationCurve(const char* path, double fMin, double fMax, double* out) {
  CCalibrationPoints points;
  if (out == nullptr || !Read(path, points)) return false;
  ResponseCurve::SampleCorrection(points, fMin, fMax, out);
  return true;
}

bool MicrophoneCalibrations::LoadCorrection(int32_t index, double fMin, double fMax) {
  CCalibrationPoints points;
  // The bounds are tested before Path(index), which indexes the vector without checking.
  if (m_curve == nullptr || index < 0 || index >= Count() || !Read(Path(index).c_str(), points)) return false;
  m_curve->SetCalibration(points, fMin, fMax);
  return true;
}

void MicrophoneCalibrations::PrepareCalibration(double fMin, double fMax) {
  int32_t c = SelectedMicrophone();
  if (c < 0) {
    const std::string stored = StoredSelectedName();
    // With nothing selected, the stored name is tried: a scan must find at least one file and the
    // named file must be accepted. Otherwise the stored name is erased, so later measurements do
    // not try it again.
    if (stored.empty() || ScanCalibrationFiles() < 1 || (c = FindMicrophone(stored.c_str())) == -1 ||
        !CheckCalibrationFile(c)) {
      SetSelected(-1);
      StoreSelectedName("");
      SetCalibrationApplied(false);
      return;
    }
  }
  // An index left from an older list reads as a failure, never past the list.
  if (!LoadCorrection(c, fMin, fMax)) {
    SetCalibrationApplied(false);
    SetSelected(-1);
    return;
  }
  // Once the correction is applied, it is reloaded for the new range without asking again.
  if (m_calibrationApplied) return;

  char question[CUtil::kFormatSize];
  CUtil::FormatText(question, kApplyQuestion, Name(c).c_str());
  // No leaves the choice as it is: only this measurement goes without the correction.
  const bool yes = m_prompt != nullptr && m_prompt->Question(question, kQuestionTitle) == CPrompt::Answer::Yes;
  SetSelected(c);
  if (yes) StoreSelectedName(Name(c).c_str());
  SetCalibrationApplied(yes);
}

std::string MicrophoneCalibrations::SelectedNameIfApplied() const {
  const int32_t c = SelectedMicrophone();
  if (!m_calibrationApplied || c < 0 || c >= Count()) return {};
  return Name(c);
}

void MicrophoneCalibrations::SetSelected(int32_t index) {
  m_selectedMicrophone = index;
  UpdateCorrectionSwitch();
}

void MicrophoneCalibrations::SetCalibrationApplied(bool on) {
  m_calibrationApplied = on;
  UpdateCorrectionSwitch();
}

void MicrophoneCalibrations::UpdateCorrectionSwitch() {
  std::string shown = SelectedNameIfApplied();
  // The curve's switch is set on every call, but the indicator is told only when the shown name
  // changes.
  if (m_curve != nullptr) m_curve->SetCorrectionActive(!shown.empty());
  if (shown == m_shownName) return;
  m_shownName = std::move(shown);
  if (m_indicator) m_indicator(!m_shownName.empty());
}

void MicrophoneCalibrations::StoreSelectedName(const char* name) {
  if (m_prefs != nullptr) m_prefs->SetString(name, kMicroSelectedValue);
}

std::string MicrophoneCalibrations::StoredSelectedName() {
  // Zero-filled so that the name is empty when no preference store is attached.
  char name[CUtil::kPathSize] = {};
  if (m_prefs != nullptr) m_prefs->GetString(name, kMicroSelectedValue, "");
  return name;
}

std::string MicrophoneCalibrations::InvalidCurveText(const std::string& path) {
  CalibrationFile file;
  file.Load(path);
  // The refusal goes on a second line only when there is one.
  return file.Refusal().empty() ? std::string(kInvalidCurve) : std::string(kInvalidCurve) + "\n" + file.Refusal();
}
