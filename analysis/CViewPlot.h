#pragma once
// Pictures of the views derived from the impulse response, as PNG or SVG by
// the name's ending: curves over frequency (group delay, phases), the
// cumulative spectral decay as a waterfall (later slices further back), and
// the spectrogram as a colour map. Drawn with Qt (off-screen); a build
// without Qt refuses.

#include <string>

struct CCurvePicture;
class CTimeFrequency;

class CViewPlot {
 public:
  enum class EStyle { Waterfall, Spectrogram };

  // False, with error set, when the picture cannot be drawn or written.
  static bool SaveCurves(const CCurvePicture& picture, const std::string& path, std::string& error);
  static bool SaveTimeFrequency(const CTimeFrequency& view, EStyle style, const std::string& title,
                                const std::string& path, std::string& error);
};
