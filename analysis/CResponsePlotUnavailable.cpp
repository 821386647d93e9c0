// A build without Qt draws no pictures.
#include "analysis/CResponsePlot.h"

bool CResponsePlot::Save(const CResponse&, const std::string&, const std::string&, std::string& error) {
  error = "pictures need a build with Qt";
  return false;
}
