#pragma once
// A set of measurements kept as one file: each recording as its WAV file, its
// name, colour, visibility and calibration (the calibration file itself goes
// in, so that the project reopens the same on a machine without it), and the
// Analysis window's options. The file is a tar archive of project.ini, the
// recordings and the calibration files (see ProjectArchive and ProjectIndex).
#include <cstdint>
#include <string>
#include <vector>

struct ProjectMeasurement {
  // Where the calibration applied to a recording comes from.
  enum class ECalibration { Recorded, None, Chosen };

  std::string m_name;
  std::string m_colour = "#000000";  // #rrggbb
  bool m_visible = true;
  std::string m_recording;  // the WAV file's bytes
  ECalibration m_calibration = ECalibration::Recorded;
  std::string m_microphone;       // the calibration's name (the recorded one when it was not found)
  std::string m_calibrationFile;  // the applied calibration file's bytes; empty: none applied
};

// A driver's impedance measured through the jig: its two-channel recording,
// what it was analysed with, and the parameters fitted then (JSON, for a
// person taking the file apart: opening the project fits them again).
struct ProjectImpedance {
  std::string m_name;
  std::string m_recording;  // the two-channel WAV file's bytes; empty: no impedance
  double m_resistorOhm = 0.0;
  int32_t m_driverChannel = 2;
  std::string m_parameters;  // JSON; empty when none were fitted
  bool operator==(const ProjectImpedance&) const = default;
};

struct ProjectOptions {
  double m_gateMs = 0.0;
  int32_t m_smoothing = 0;  // 1/N octave, 0: none
  bool m_phaseShown = true;
  bool m_calibrated = true;
  int32_t m_view = 0;                           // the tab shown
  double m_bandFromHz = 0.0, m_bandToHz = 0.0;  // the minimum phase's band; 0: the response's range
  bool operator==(const ProjectOptions&) const = default;
};

class MeasurementProject {
 public:
  static constexpr const char* kExtension = "phproj";
  static constexpr int32_t kFormat = 1;
  static constexpr size_t kMaxBytes = size_t(1) << 30;  // far above any real set

  std::vector<ProjectMeasurement> m_measurements;
  ProjectOptions m_options;
  ProjectImpedance m_impedance;

  // The measurement of that name (letter case counts), or null.
  const ProjectMeasurement* Find(const std::string& name) const;

  // Written whole beside path and renamed over it: a failure leaves what was
  // there. False with a one-line reason in error ("cannot write PATH: ...").
  bool Save(const std::string& path, std::string& error) const;
  // Read and checked entirely before anything is kept: false with a one-line
  // reason naming the file, and *this unchanged.
  bool Load(const std::string& path, std::string& error);
  // The same from the file's bytes; name is what the message calls the file.
  bool Parse(const std::string& bytes, const std::string& name, std::string& error);
};
