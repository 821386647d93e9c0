#pragma once
// What the response command needs from Qt: the pictures. Only the drawing helper
// program has them; phonometrica-cli passes none and hands a run that asks for a
// picture over to that program whole.

#include <string>

#include "analysis/CViewPlot.h"

struct CCurvePicture;
struct CResponse;
class CTimeFrequency;

struct CResponseDrawing {
  bool (*m_plot)(const CResponse& response, const std::string& title, const std::string& path, std::string& error);
  std::string m_programDir;  // phonometrica-cli's, where the data directories are found from
  bool (*m_plotCurves)(const CCurvePicture& picture, const std::string& path, std::string& error);
  bool (*m_plotTimeFrequency)(const CTimeFrequency& view, CViewPlot::EStyle style, const std::string& title,
                              const std::string& path, std::string& error);
};

// The response command; drawing is null in phonometrica-cli itself.
int RunResponse(int argc, char** argv, const CResponseDrawing* drawing);
