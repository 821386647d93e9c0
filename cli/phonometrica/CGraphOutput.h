#pragma once
// The graph outputs that measure and analyse share: the picture of the response
// graph (--png or --bmp, as Save Curve writes it), the printed page as a PDF file
// (--pdf), and how the curve is shown: corrected by a calibration file (--calib),
// smoothed (--smooth), with the cursor read-out (--cursor), over another display
// range (--display-fmin, --display-fmax). The calibration is applied in this
// process, without Qt; the drawing runs in the helper program.

#include "cli/phonometrica/COptionParser.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CGraphPainter;
class CPrompt;
class CalibrationFile;
class ResponseCurve;

class CGraphOutput {
 public:
  static constexpr std::size_t kOptionCount = 8;
  static constexpr std::array<COptionRule, kOptionCount> kOptions{{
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
  static constexpr std::array<COptionRule, N + kOptionCount> WithOptions(const COptionRule (&own)[N]) {
    std::array<COptionRule, N + kOptionCount> all{};
    for (std::size_t i = 0; i < N; ++i)
      all[i] = own[i];
    for (std::size_t i = 0; i < kOptionCount; ++i)
      all[N + i] = kOptions[i];
    return all;
  }

  // Reads and checks the output options; false, with Error() set, on a bad one.
  bool Read(COptionParser& parser);

  // Whether anything needs the drawing code: a picture or a PDF.
  bool Wanted() const { return !m_request.m_picture.empty() || !m_request.m_pdf.empty(); }
  bool Calibrated() const { return !m_request.m_calib.empty(); }
  const std::string& PicturePath() const { return m_request.m_picture; }
  const std::string& PdfPath() const { return m_request.m_pdf; }
  // A --calib that names a file rather than a microphone in the calibration directory.
  bool CalibrationIsPath() const;
  static bool IsCalibrationPath(const std::string& nameOrPath);
  // A --calib that names a microphone: its file in the calibration directory found
  // from programDir (empty: this program's), as the microphone selection finds it.
  // False, with error set, when there is none. No preference is written.
  static bool FindCalibration(const std::string& name, const std::string& programDir, std::string& path,
                              std::string& microphone, std::string& error);
  // A --calib value (a path, or a microphone's name) read by the calibration
  // files' rule: false with error set (the rule's words) when it is refused.
  static bool LoadCalibration(const std::string& nameOrPath, const std::string& programDir, CalibrationFile& file,
                              std::string& microphone, std::string& error);
  const std::string& CalibrationText() const { return m_request.m_calib; }
  // The options again, as Read took them, without --calib (for the drawing
  // helper program, which is given the corrected points).
  std::vector<std::string> Arguments() const;

  // Applies --calib to curve over [fMin, fMax] as the user's applied
  // calibration does: every output drawn or written from the curve is then
  // corrected. False, with Error() set, when the file is refused; Warnings()
  // tells what was assumed in reading it.
  bool Calibrate(double fMin, double fMax, ResponseCurve& curve);
  const std::vector<std::string>& Warnings() const { return m_warnings; }
  const std::string& CalibrationName() const { return m_calibName; }
  void SetCalibrationName(const std::string& name) { m_calibName = name; }
  // The directory the data directories are found from (phonometrica-cli's own, also
  // when the drawing runs in its helper program); empty: this program's directory.
  void SetProgramDirectory(const std::string& directory) { m_programDir = directory; }

  // Draws the curve's points as shown (corrected when calibrated) over
  // [fMin, fMax] and writes the files asked for. False, with Error() set, when
  // any of them fails; true at once when none was asked for. recording: the
  // replayed recording's name (empty for a live measurement), for the caption;
  // title: the printed page's title.
  bool Write(const ResponseCurve& shown, double fMin, double fMax, const std::string& recording,
             const std::string& title);

  // The graph's caption after a measurement, or after the replay of a recording,
  // naming the applied calibration if any.
  std::string Caption(const std::string& recording) const;

  const std::string& Error() const { return m_error; }

 private:
  bool Fail(const std::string& message);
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
  std::vector<std::string> m_warnings;
  std::string m_programDir;
  std::string m_error;
};
