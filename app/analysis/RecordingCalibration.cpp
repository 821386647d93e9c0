/*
 * Builds the calibration a recording is shown with, either by finding a microphone by name in the
 * calibration folder's name/path list and reading its file, or from bytes already held in a
 * project. Both paths end in FromBytes. FromBytes wraps the bytes in a MemoryFile and passes that
 * file's path to CalibrationFile::Load. On success it keeps the parsed points and the exact bytes
 * as shared, read-only objects. On failure it leaves the points null and records a readable reason
 * in m_problem, which Describe shows after "none: ".
 */
#include "app/analysis/RecordingCalibration.h"

#include "analysis/project/MemoryFile.h"
#include "calibration/CalibrationFile.h"
#include "common/CUtil.h"

#include <fstream>
#include <sstream>

RecordingCalibration RecordingCalibration::Named(ESource source, const std::string& microphone,
                                                 const Microphones& microphones) {
  RecordingCalibration c{source, microphone, nullptr, nullptr, {}};
  // An empty name is not an error: the result has no points and no problem, so Describe gives
  // "none".
  if (microphone.empty()) return c;
  for (const auto& [name, path] : microphones) {
    // Names match in any letter case, and only the first match is read; later entries with the
    // same name are never tried.
    if (CUtil::CompareNoCase(name.c_str(), microphone.c_str()) != 0) continue;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A file that cannot be opened leaves the stream failed, so the loop ends and the result says
    // "<name> not found".
    if (!in) break;
    c = FromBytes(source, name, bytes.str());
    return c;
  }
  c.m_problem = microphone + " not found";
  return c;
}

RecordingCalibration RecordingCalibration::FromBytes(ESource source, const std::string& microphone, std::string bytes) {
  RecordingCalibration c{source, microphone, nullptr, nullptr, {}};
  const MemoryFile memory(bytes);
  CalibrationFile file;
  if (!memory.Valid() || !file.Load(memory.Path())) {
    // The rule's reason names the memory file: the microphone's name says which.
    std::string refusal = file.Refusal();
    // The refusal text may name the temporary memory path. Every occurrence is replaced by the
    // microphone's name, so the message names something the user knows.
    for (size_t at = refusal.find(memory.Path()); memory.Valid() && at != std::string::npos;
         at = refusal.find(memory.Path()))
      refusal.replace(at, memory.Path().size(), microphone);
    c.m_problem = refusal.empty() ? microphone + " could not be read" : refusal;
    return c;
  }
  // The bytes are moved in only after a successful load, so m_file is set exactly when m_points
  // is.
  c.m_points = std::make_shared<const CCalibrationPoints>(file.Points());
  c.m_file = std::make_shared<const std::string>(std::move(bytes));
  return c;
}

std::string RecordingCalibration::Describe() const {
  // A curve wins over any problem text, so a loaded calibration always describes as its name.
  if (m_points != nullptr) return m_microphone + (m_source == ESource::Recorded ? " (recorded)" : "");
  if (!m_problem.empty()) return "none: " + m_problem;
  return "none";
}
