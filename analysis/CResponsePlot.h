#pragma once
// A picture of a response: level and phase over a log frequency axis, saved
// as PNG or SVG (CPlotFile). Drawn with Qt (off-screen); a build
// without Qt refuses.

#include <string>

struct CResponse;

class CResponsePlot {
 public:
  // False, with error set, when the picture cannot be drawn or written.
  static bool Save(const CResponse& response, const std::string& title, const std::string& path, std::string& error);
};
