// A build without Qt draws no pictures.
#include "analysis/CViewPlot.h"

// Every call fails with this message, and no file is written.
bool CViewPlot::SaveCurves(const CCurvePicture&, const std::string&, std::string& error) {
  error = "pictures need a build with Qt";
  return false;
}

// Refuses in the same way as SaveCurves.
bool CViewPlot::SaveTimeFrequency(const CTimeFrequency&, EStyle, const std::string&, const std::string&,
                                  std::string& error) {
  error = "pictures need a build with Qt";
  return false;
}
