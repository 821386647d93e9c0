/*
 * Keeps the list of microphone calibration files and decides whether the selected microphone's
 * correction is applied. ScanCalibrationFiles first re-reads the stored folder through
 * FollowStoredDirectory. It then rebuilds the parallel path and name lists from readable .txt and
 * .frd files and reselects the stored microphone by case-insensitive name. PrepareCalibration
 * either reuses the current selection or looks the stored name up again, writes the resampled
 * correction into the graph, and asks the user only while the correction is not yet applied. Each
 * change of selection or applied state goes through SetSelected or SetCalibrationApplied, which
 * re-derive the graph's correction switch.
 */
#include "calibration/CMicroListProc.h"

#include "common/CPreferences.h"
#include "common/CPrompt.h"
#include "common/CalibrationText.h"
#include "curve/CGraphical.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kCalibFilesValue = "CalibFiles";
constexpr const char* kMicroSelectedValue = "MicroSelected";
constexpr const char* kQuestionTitle = "Phonometrica";
constexpr const char* kApplyQuestion = "Do you want to apply the calibration with microphone \"%s\" ?";
const std::vector<std::string> kCalibExtensions = {".txt", ".frd"};

bool IsDirectory(const char* path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// A file whose size reads as zero is dropped without being opened; otherwise it only has to open
// for reading.
bool CanRead(const std::string& path) {
  if (CalibrationFileSize(path.c_str()) == 0) return false;
  FILE* file = CUtil::OpenChecked(path.c_str(), "r");
  if (file == nullptr) return false;
  fclose(file);
  return true;
}

}  // namespace

void CMicroListProc::Attach(CPreferences* prefs, CGraphical* graph, CPrompt* prompt) {
  m_prefs = prefs;
  m_graph = graph;
  m_prompt = prompt;
  UpdateCorrectionSwitch();
}

void CMicroListProc::SetStartDirectory(const char* resolved, const char* stored) {
  CUtil::CopyText(m_calibDir, resolved);
  // When start-up kept the stored folder, this stays empty, so FollowStoredDirectory always
  // follows the preference.
  m_replacedSetting = std::string(stored) != resolved ? stored : "";
}

void CMicroListProc::ChooseDirectory(const char* folder) {
  CUtil::CopyText(m_calibDir, folder);
  m_replacedSetting.clear();
  if (m_prefs != nullptr) m_prefs->SetString(m_calibDir, kCalibFilesValue);
}

void CMicroListProc::FollowStoredDirectory() {
  if (m_prefs == nullptr) return;
  char stored[CUtil::kPathSize];
  m_prefs->GetString(stored, kCalibFilesValue, m_calibDir);
  // While the preference still names the folder that start-up replaced, the fallback stays; once
  // the preference differs, the replacement is forgotten.
  if (!m_replacedSetting.empty() && m_replacedSetting == stored) return;
  m_replacedSetting.clear();
  CUtil::CopyText(m_calibDir, stored);
}

int CMicroListProc::ScanCalibrationFiles() {
  // Clearing the selection first means an index into the previous list never survives the rescan.
  SetSelected(-1);
  FollowStoredDirectory();
  // An empty path returns -1 and keeps the old lists; a folder that does not exist returns 0 with
  // the lists emptied.
  if (m_calibDir[0] == '\0') return -1;
  m_calibPaths.clear();
  m_calibNames.clear();
  m_calibCount = 0;
  if (!IsDirectory(m_calibDir)) return 0;

  std::vector<std::string> listed;
  CUtil::FindFiles(m_calibDir, listed, kCalibExtensions);
  const int n = static_cast<int>(listed.size());
  for (const std::string& path : listed) {
    if (CanRead(path)) {
      m_calibPaths.push_back(path);
      m_calibNames.push_back(CUtil::FileStem(path.c_str()));
    }
  }
  m_calibCount = static_cast<int32_t>(m_calibNames.size());

  const std::string stored = StoredSelectedName();
  for (int32_t i = 0; i < m_calibCount; ++i) {
    // If several names match the stored one, the last match stays selected.
    if (!stored.empty() && CUtil::CompareNoCase(stored.c_str(), m_calibNames[i].c_str()) == 0) SetSelected(i);
  }
  // This is the count of files listed, unreadable ones included, not m_calibCount.
  return n;
}

int CMicroListProc::FindMicrophone(const char* name) {
  ScanCalibrationFiles();
  for (int32_t i = 0; i < m_calibCount; ++i) {
    // The first matching name decides: if its file fails the check, the result is -1.
    if (CUtil::CompareNoCase(m_calibNames[i].c_str(), name) == 0) return CheckCalibrationFile(i) ? i : -1;
  }
  return -1;
}

bool CMicroListProc::CheckCalibrationFile(int index) {
  if (index < 0 || index >= m_calibCount) return false;
  double scratch[CGraphical::kCorrectionSize];
  // The check uses the wide 20 Hz to 200 kHz range into a scratch array, but it still overwrites
  // the graph's file arrays.
  return ReadCalibrationCurve(m_calibPaths[index].c_str(), kCheckFMin, kCheckFMax, scratch);
}

bool CMicroListProc::ReadCalibrationCurve(const char* path, double fMin, double fMax, double* out) {
  // A file without a single point is refused: a flat 0 dB correction under
  // the microphone's name would look applied while it changes nothing.
  CCalibrationPoints points;
  if (m_graph == nullptr || out == nullptr || points.Read(path) != CCalibrationPoints::EResult::Read) return false;
  double* L = m_graph->m_calibFileLogFreq;
  double* V = m_graph->m_calibFileLevel;
  std::fill(L, L + CGraphical::kCalibFileSize, 0.0);
  std::fill(V, V + CGraphical::kCalibFileSize, 0.0);
  // At most kCalibFileSize points are kept; later entries stay zero.
  const int32_t shown = std::min(points.Count(), CGraphical::kCalibFileSize);
  std::copy(points.m_logFrequency.begin(), points.m_logFrequency.begin() + shown, L);
  std::copy(points.m_level.begin(), points.m_level.begin() + shown, V);

  // The caller's array holds 1002 entries: clear those, not more.
  std::fill(out, out + CGraphical::kCorrectionSize, 0.0);
  for (int32_t i = 0; i < kCorrectionPoints; ++i) {
    // 999, not 1000: entry 999 lies exactly on fMax.
    const double g = std::log10(fMin * std::pow(fMax / fMin, static_cast<double>(i) / 999.0));
    out[i] = points.LevelAt(g);
  }
  // The two tail entries repeat the last sampled level.
  out[1000] = out[999];
  out[1001] = out[999];
  return true;
}

void CMicroListProc::PrepareCalibration(double fMin, double fMax) {
  int32_t c = SelectedMicrophone();
  if (c < 0) {
    const std::string stored = StoredSelectedName();
    // Any failure here clears the selection and the stored name and turns the correction off.
    if (stored.empty() || ScanCalibrationFiles() < 1 || (c = FindMicrophone(stored.c_str())) == -1 ||
        !CheckCalibrationFile(c)) {
      SetSelected(-1);
      StoreSelectedName("");
      SetApplied(false);
      return;
    }
  }
  // An index left from an older list reads as a failure, never past the list.
  if (m_graph == nullptr || c >= m_calibCount ||
      !ReadCalibrationCurve(m_calibPaths[c].c_str(), fMin, fMax, m_graph->m_calibCorrection)) {
    SetApplied(false);
    SetSelected(-1);
    return;
  }
  // Once applied, the correction is refreshed for the new range without asking again.
  if (m_calibrationApplied) return;

  char question[CUtil::kFormatSize];
  CUtil::FormatText(question, kApplyQuestion, m_calibNames[c].c_str());
  // With no prompt attached, the answer counts as no.
  const bool yes = m_prompt != nullptr && m_prompt->Question(question, kQuestionTitle) == CPrompt::Answer::Yes;
  SetSelected(yes ? c : -1);
  StoreSelectedName(yes ? m_calibNames[c].c_str() : "");
  SetApplied(yes);
}

std::string CMicroListProc::SelectedNameIfApplied() const {
  const int32_t c = SelectedMicrophone();
  // The range check keeps an index from an older list from reading past m_calibNames.
  if (!m_calibrationApplied || c < 0 || c >= m_calibCount) return {};
  return m_calibNames[c];
}

void CMicroListProc::SetSelected(int32_t index) {
  m_selectedMicrophone = index;
  UpdateCorrectionSwitch();
}

void CMicroListProc::SetCalibrationApplied(bool on) {
  m_calibrationApplied = on;
  UpdateCorrectionSwitch();
}

void CMicroListProc::SetApplied(bool on) {
  SetCalibrationApplied(on);
  // Unlike SetCalibrationApplied, this also tells the indicator.
  if (m_indicator) m_indicator(on);
}

void CMicroListProc::UpdateCorrectionSwitch() {
  // The correction is on only when applied with a selection, so SetSelected(-1) switches it off
  // even while applied.
  if (m_graph != nullptr) m_graph->SetCorrectionActive(m_calibrationApplied && m_selectedMicrophone >= 0);
}

void CMicroListProc::StoreSelectedName(const char* name) {
  if (m_prefs != nullptr) m_prefs->SetString(name, kMicroSelectedValue);
}

std::string CMicroListProc::StoredSelectedName() {
  char name[CUtil::kPathSize] = {};
  if (m_prefs != nullptr) m_prefs->GetString(name, kMicroSelectedValue, "");
  return name;
}

std::string CMicroListProc::InvalidCurveText(const std::string& path) {
  const std::string why = CalibrationFileProblem(path.c_str());
  return why.empty() ? std::string(kInvalidCurve) : std::string(kInvalidCurve) + "\n" + why;
}
