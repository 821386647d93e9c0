#pragma once
// The graph outputs that measure and analyse share: the picture of the response
// graph (--png or --bmp, as Save Curve writes it), the printed page as a PDF file
// (--pdf), and how the curve is shown: corrected by a calibration file (--calib),
// smoothed (--smooth), with the cursor read-out (--cursor), over another display
// range (--display-fmin, --display-fmax).

#include "cli/phonometrica/COptionParser.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class CGraphPainter;
class CGraphical;
class CPrompt;

class CGraphOutput {
public:
  static constexpr std::size_t kOptionCount = 8;
  static constexpr std::array<COptionSpec, kOptionCount> kOptions{{
      {"--png", nullptr, true, "save the graph as a PNG picture (FILE.png)"},
      {"--bmp", nullptr, true, "save the graph as a BMP picture (FILE.bmp)"},
      {"--pdf", nullptr, true, "print the graph's page into a PDF file"},
      {"--calib", nullptr, true, "apply a calibration file: a path, or a name in the calibration directory"},
      {"--smooth", nullptr, false, "draw the smoothed curve"},
      {"--cursor", nullptr, true, "draw the cursor read-out at this column (1..1000)"},
      {"--display-fmin", nullptr, true, "lower limit of the displayed range in Hz (the measured one)"},
      {"--display-fmax", nullptr, true, "upper limit of the displayed range in Hz (the measured one)"},
  }};

  // A command's own options followed by the output options, for its parser.
  template <std::size_t N>
  static constexpr std::array<COptionSpec, N + kOptionCount> WithOptions(const COptionSpec (&own)[N]) {
    std::array<COptionSpec, N + kOptionCount> all{};
    for (std::size_t i = 0; i < N; ++i) all[i] = own[i];
    for (std::size_t i = 0; i < kOptionCount; ++i) all[N + i] = kOptions[i];
    return all;
  }

  // Reads and checks the output options; false, with Error() set, on a bad one.
  bool Read(COptionParser& parser);

  // Applies --calib to the measured points over [fMin, fMax] as the user's applied
  // calibration does, draws the graph and writes the files asked for. False, with
  // Error() set, when any of them fails; true at once when none was asked for.
  // recording: the replayed recording's name (empty for a live measurement), for
  // the caption; title: the printed page's title.
  bool Write(const CGraphical& measured, double fMin, double fMax, const std::string& recording,
             const std::string& title);

  // The graph's caption after a measurement, or after the replay of a recording,
  // naming the applied calibration if any.
  std::string Caption(const std::string& recording) const;

  const std::string& Error() const { return m_error; }

  // A calibration file named by --calib: a path is taken as it is, a name is
  // looked up in the calibration directory. Sets the file and the microphone's
  // name; false, with error set, when there is no such file.
  static bool FindCalibration(const std::string& nameOrPath, std::string& path, std::string& name,
                              std::string& error);

private:
  bool Fail(const std::string& message);
  bool LoadCalibration(double fMin, double fMax, double* correction);
  bool PrintToPdf(const CGraphPainter& painter, const std::string& title, CPrompt& prompt);

  struct CRequest {
    std::string m_picture;
    std::string m_pdf;
    std::string m_calib;
    bool m_smooth = false;
    int32_t m_cursor = 0;
    double m_displayFMin = 0.0;  // 0: the measured range
    double m_displayFMax = 0.0;
  };

  CRequest m_request;
  std::string m_calibName;
  std::string m_error;
};
