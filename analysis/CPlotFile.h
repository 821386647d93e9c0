#pragma once
// A picture drawn by a painting function, saved by its name's ending: PNG
// (through the picture writer) or SVG (vector, through the safe file
// replacement). Off-screen: a command line has no display.

#include <functional>
#include <string>

class QPainter;

class CPlotFile {
 public:
  using Paint = std::function<void(QPainter&)>;

  // False, with error set, when the picture cannot be drawn or written.
  static bool Save(const std::string& path, int width, int height, const std::string& title, const Paint& paint,
                   std::string& error);
};
