// A build without Qt draws nothing: the graph output options are refused.
#include "cli/phonometrica/CGraphOutput.h"

bool CGraphOutput::Write(const CGraphical&, double, double, const std::string&, const std::string&) { return true; }

bool CGraphOutput::LoadCorrection(double, double, double*) { return Fail("--calib needs a build with Qt"); }

bool CGraphOutput::PrintToPdf(const CGraphPainter&, const std::string&, CPrompt&) { return false; }
