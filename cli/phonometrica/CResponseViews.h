#pragma once
// The response command's views of the impulse response: group delay,
// minimum and excess phase, cumulative spectral decay and spectrogram, each
// to a CSV file (or standard output) or, by its name's ending, to a PNG or
// SVG picture. Read from the options, checked with the other files, written
// after the response.

#include <string>

#include "analysis/CMinimumPhase.h"
#include "analysis/CWaterfall.h"
#include "common/picture/CFileReplace.h"

class COptionParser;
class CFilePlan;
class CCalibrationPoints;
struct CDeconvolution;
struct CResponse;
struct CResponseDrawing;

class CResponseViews {
 public:
  // Options and usage of the views, for the command's option table.
  static constexpr const char* kUsage =
      "[--group-delay FILE] [--minimum-phase FILE [--minimum-phase-band LO:HI]] [--csd FILE [--csd-window MS] "
      "[--csd-slices N] [--csd-step MS]] [--spectrogram FILE]";

  // False, with error set, on a bad value.
  bool Read(COptionParser& parser, double gateMs, std::string& error);
  void Plan(CFilePlan& plan) const;
  bool Any() const;
  bool NeedsDrawing() const;
  // false, with error set, naming the file that failed.
  bool Write(const CDeconvolution& d, const CResponse& response, double gateMs, const CCalibrationPoints* calibration,
             const std::string& title, const CResponseDrawing* drawing, std::string& error) const;

  // A picture, not a text file: a name ending in .png or .svg.
  static bool IsPicture(const std::string& path);
  // path ends in `ending` (".png"), any case, after at least one character.
  static bool HasEnding(const std::string& path, const char* ending);

 private:
  std::string m_groupDelay, m_minimumPhase, m_csd, m_spectrogram;
  CMinimumPhaseOptions m_minimumPhaseOptions;
  CWaterfallOptions m_waterfall;
};
