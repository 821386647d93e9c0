#pragma once
// The views derived from the impulse response, worked out when their tab is
// shown and off the interface thread: group delay (every visible
// measurement), minimum and excess phase over a band the user sets, the
// cumulative spectral decay and the spectrogram (the selected measurement).
// Each comes with its CSV text, written by the command line's own writers so
// that an export is the same file `phonometrica-cli response` writes.
#include "analysis/CDeconvolution.h"
#include "analysis/CMinimumPhase.h"
#include "analysis/CResponseBuilder.h"
#include "app/analysis/PlotSeries.h"
#include "common/CalibrationText.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <memory>
#include <vector>

class DerivedViews {
 public:
  enum class EKind { GroupDelay, MinimumPhase, Decay, Spectrogram };
  static constexpr double kDecaySpanDb = 50.0;        // slices drawn this far below their peak
  static constexpr double kSpectrogramSpanDb = 60.0;  // colours over this much below the peak

  // What a view is made from: copies and shared pointers, safe on any thread.
  struct Measurement {
    QString m_name;
    QColor m_colour;
    std::shared_ptr<const CDeconvolution> m_deconvolution;
    CResponse m_response;
    std::shared_ptr<const CCalibrationPoints> m_calibration;  // null: none applied
  };
  struct Input {
    EKind m_kind = EKind::GroupDelay;
    std::vector<Measurement> m_measurements;  // the selected one first
    double m_gateMs = 0.0;
    double m_bandFromHz = 0.0, m_bandToHz = 0.0;  // the minimum phase's band; 0: the response's range
  };
  struct Output {
    std::vector<PlotSeries> m_series;
    PlotMap m_map;
    QString m_title;
    QByteArray m_csv;  // of the selected measurement
  };

  // Any thread.
  static Output Compute(const Input& input);
};
