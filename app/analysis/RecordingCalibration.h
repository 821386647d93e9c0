#pragma once
// The calibration a recording is shown with: by default the one it was
// recorded with (the microphone its tags name) when that file is found in the
// calibration folder, otherwise none; or the one the user chose for it. The
// file's bytes are kept with the curve, so that a saved project holds the
// very file applied. Plain C++: worked out on the analysis thread.
#include "analysis/project/MeasurementProject.h"
#include "common/CalibrationText.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct RecordingCalibration {
  using ESource = ProjectMeasurement::ECalibration;
  // The calibration folder's microphones: name and path.
  using Microphones = std::vector<std::pair<std::string, std::string>>;

  ESource m_source = ESource::Recorded;
  std::string m_microphone;                            // the name asked for (recorded or chosen)
  std::shared_ptr<const CCalibrationPoints> m_points;  // null: none applied
  std::shared_ptr<const std::string> m_file;           // the applied file's bytes
  std::string m_problem;                               // why none is applied where one was asked for

  // The microphone named in microphones (any letter case), read from its file.
  static RecordingCalibration Named(ESource source, const std::string& microphone, const Microphones& microphones);
  // A calibration file's bytes (from a project) read by the calibration rule.
  static RecordingCalibration FromBytes(ESource source, const std::string& microphone, std::string bytes);
  static RecordingCalibration None() { return {ESource::None, {}, nullptr, nullptr, {}}; }

  // For the list: "ECM8000 (recorded)", "none: ECM8000 not found", "none".
  std::string Describe() const;
};
