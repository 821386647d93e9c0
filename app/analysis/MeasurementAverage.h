#pragma once
// Measurements of the Analysis window averaged into a new one. Deconvolutions
// that share a timing (each against its reference channel, or each from its
// own first sweep's delay, of one range and calibration) are averaged as
// vectors, which lowers the noise; any others in power, from their responses
// as the options build them. Plain C++: the averages themselves are the
// analysis's.
#include "analysis/CResponseAverage.h"
#include "analysis/CResponseBuilder.h"

#include <memory>
#include <vector>

struct CCalibrationPoints;

class MeasurementAverage {
 public:
  struct Member {
    std::shared_ptr<const CDeconvolution> m_deconvolution;
    std::shared_ptr<const CCalibrationPoints> m_calibration;  // the one applied to it; null: none
  };

  // How members can be averaged: a vector average when they all share a kind
  // of timing, one range and one calibration; else a power average.
  static EAlignment AlignmentOf(const std::vector<Member>& members);
  // The vector average (alignment Reference or FirstSweep).
  static std::shared_ptr<const CDeconvolution> Vector(const std::vector<Member>& members, EAlignment alignment);
  // The power average of the members' responses built with options (each with
  // its own calibration when calibrated) over the band they all hold; false
  // when they hold none in common.
  static bool Power(const std::vector<Member>& members, const CResponseOptions& options, bool calibrated,
                    CResponse& out);
};
