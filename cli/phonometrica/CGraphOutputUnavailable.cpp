// A build without Qt draws nothing: the graph output options are refused.
#include "cli/phonometrica/CGraphOutput.h"

bool CGraphOutput::Write(const ResponseCurve&, double, double, const std::string&, const std::string&) {
  return !Wanted() || Fail("pictures and PDF need a build with Qt");
}

bool CGraphOutput::PrintToPdf(const CGraphPainter&, const std::string&, CPrompt&) { return false; }
