#pragma once

#include <string>

class CGraphPainter;
class CPrompt;

// "Save Curve": the graph's picture as a PNG or BMP file.
class CGraphExport {
 public:
  // The extension of path, "png" or "bmp" in any case, chooses the format; any other
  // name, or a graph never painted, gives false with nothing written. The one
  // message of its own goes to prompt when there is one; the caller reports false.
  // The cursor read-out shown on screen is in the picture only withCursor.
  // `error`, when given, receives why a write failed: "cannot write PATH: reason".
  static bool SaveGraphImage(const CGraphPainter& graph, const std::string& path, CPrompt* prompt = nullptr,
                             bool withCursor = false, std::string* error = nullptr);
};
