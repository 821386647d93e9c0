#pragma once
// One measurement of the analysis window: its recording and calibration, its
// deconvolution (once the worker is done), how it is shown, and its response
// for the window's options.
#include "analysis/CDeconvolution.h"
#include "analysis/CResponseBuilder.h"
#include "app/analysis/MeasurementAverage.h"
#include "app/analysis/RecordingCalibration.h"

#include <QColor>
#include <QString>

#include <memory>
#include <string>
#include <vector>

struct AnalysisMeasurement {
  enum class EState { Working, Ready, Failed };

  int m_id = 0;
  QString m_name;
  QColor m_colour;
  bool m_visible = true;
  EState m_state = EState::Working;
  QString m_error;
  std::shared_ptr<const std::string> m_recording;  // the WAV file's bytes, kept for a project
  RecordingCalibration m_calibration;
  std::string m_recordedMicrophone;  // the one its tags name
  std::shared_ptr<const CDeconvolution> m_deconvolution;
  CResponse m_response;
  std::shared_ptr<const std::vector<double>> m_impulse;  // the impulse view's stretch
  // An average of other measurements: how it was made ("vector average, ..."),
  // empty for a recording. A power average's level is built from its members
  // (m_powerOf) for each change of the options; its deconvolution, drawn in
  // the impulse and derived views, is its first member's.
  QString m_averageNote;
  std::vector<MeasurementAverage::Member> m_powerOf;
};
