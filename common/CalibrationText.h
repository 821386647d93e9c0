#pragma once
// The calibration text format shared by Phonometrica and Curvitrace: one point
// per line, frequency in Hz then level in dB, anything after that ignored.
//
// Layouts read:
// - line ends LF, CR LF or CR alone; UTF-8 (with or without a byte-order mark)
//   or UTF-16 with a byte-order mark, little- or big-endian;
// - a point line starts, after spaces or tabs and an optional quote, with a
//   digit, "." or "+"; any other line (a comment, a header) carries no point;
// - its first two fields must both be numbers (a unit such as "Hz" or "dB" may
//   follow the digits): a line with one number, a date or words is skipped, as
//   is a line whose frequency is not above 0 or whose numbers are not finite;
// - fields are separated by anything that is not a letter, digit, ".", "-" or
//   "+" (spaces, tabs, commas, semicolons, quotes); lines of any length;
// - decimal commas: a comma between two digits is a decimal comma when the
//   frequency is followed by a space, tab or semicolon, or when it stands inside
//   quotes; when the frequency is followed by a comma, commas separate fields
//   ("20,-1.2", "20,5" and "1000,3,note" are two numbers each; "20,5;-1,2",
//   "20,5 -1,2" and "20<TAB>-1,2" read 20.5 or 20 Hz and -1.2 dB);
// - the points are sorted by frequency (equal frequencies keep file order).
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace calibration_text {

constexpr int32_t kMaxFileSize = 128000;
// Every point takes at least "1 1" and a line end, so a file that fits the
// size limit never holds more points than this: none is ever dropped.
constexpr int32_t kMaxPoints = (kMaxFileSize + 1) / 4;

}  // namespace calibration_text

// Reads one line of text. Returns the characters consumed, its line end
// included, or -1 at the end of the text. When the line holds a point its
// frequency and level are set, otherwise both are 0.
int32_t ParseCalibrationLine(const char* text, double& frequency, double& level);

// Parses the points of a whole text, as log10 of the frequency and the level,
// sorted by frequency; at most capacity of them (the first ones in the file).
// Returns their number.
int32_t ParseCalibrationPoints(const char* text, double* logFrequency, double* level, int32_t capacity);

// The level at log-frequency g from points (log-frequency, level) sorted by
// frequency: a point at g gives its level, between two points the level is
// interpolated linearly, beyond the ends the first or last level holds.
double InterpolateCalibrationLevel(double g, const double* logFrequency, const double* level, int32_t count);

// The size of a calibration file when it is a regular file of 1 to 128000
// bytes, else 0 with the reason in why (when given). Never opens the file.
int32_t CalibrationFileSize(const char* path, std::string* why = nullptr);

// Reads a calibration file's bytes as they are on disk: its size must be 1 to
// 128000 bytes and its name must need no cleaning. False with the reason in
// why (when given) when the file cannot be read.
bool ReadCalibrationBytes(const char* path, std::string& bytes, std::string* why = nullptr);

// Reads a calibration file whole as text: its size must be 1 to 128000 bytes and its
// name must need no cleaning. UTF-16 text with a byte-order mark is reduced to
// single bytes, a carriage return before a line feed is dropped, a leading
// UTF-8 byte-order mark is skipped and a NUL character ends the text. False
// with the reason in why (when given) when the file cannot be read.
// nulWithDataAfter (when given): the byte offset of that NUL when anything but
// NUL follows it, else -1.
bool ReadCalibrationText(const char* path, std::string& text, std::string* why = nullptr,
                         int64_t* nulWithDataAfter = nullptr);

// How the commas of a frequency such as "10,000" were read: a comma before
// three digits is a thousands separator where the line writes its decimals
// with a point, a decimal comma otherwise; with no decimals on the line either
// could be meant.
enum class EFrequencyCommas { None, Thousands, Ambiguous };

// The sorted points of a calibration file, with the line each came from.
class CCalibrationPoints {
 public:
  enum class EResult { Read, CannotRead, NoPoints };
  // A point line whose frequency holds a comma before three digits.
  struct CCommaNote {
    int32_t m_line;
    std::string m_text;
    double m_frequency;  // as read
    EFrequencyCommas m_commas;
  };

  EResult Read(const char* path, std::string* why = nullptr);
  // Points given as (frequency in Hz, level in dB), in rising frequency, as
  // if read from lines 1, 2, ...
  static CCalibrationPoints FromPoints(const std::vector<std::pair<double, double>>& points);
  // The level at a log10 frequency, or at a frequency in Hz: interpolated as
  // InterpolateCalibrationLevel does.
  double LevelAt(double logFrequency) const;
  double LevelAtFrequency(double hertz) const { return LevelAt(std::log10(hertz)); }
  int32_t Count() const { return static_cast<int32_t>(m_logFrequency.size()); }
  double LogFrequency(int32_t index) const { return m_logFrequency[static_cast<size_t>(index)]; }
  double Level(int32_t index) const { return m_level[static_cast<size_t>(index)]; }
  int32_t Line(int32_t index) const { return m_line[static_cast<size_t>(index)]; }
  const std::vector<CCommaNote>& CommaNotes() const { return m_commaNotes; }
  // See ReadCalibrationText.
  int64_t NulWithDataAfter() const { return m_nulWithDataAfter; }

 private:
  std::vector<double> m_logFrequency;
  std::vector<double> m_level;
  std::vector<int32_t> m_line;
  std::vector<CCommaNote> m_commaNotes;
  int64_t m_nulWithDataAfter = -1;
};

// Why a calibration file cannot be read, as one line naming it ("no
// calibration points in FILE", "cannot read the calibration file FILE: it is
// empty"); empty when it reads with points. Whether its points make a
// calibration the measuring program applies is for that program to judge.
std::string CalibrationFileProblem(const char* path);
