#pragma once
// The calibration text format shared by Phonometrica and Curvitrace: one point
// per line, frequency in Hz then level in dB, anything after that ignored.
#include <cstdint>
#include <string>

namespace calibration_text {

constexpr int32_t kMaxFileSize = 128000;
constexpr int32_t kMaxPoints = 2000;
constexpr int32_t kSegmentLength = 63;

} // namespace calibration_text

// Reads one segment of text (a line, cut at 63 characters). Returns the
// characters consumed, or -1 when reading of the file ends here (a line
// without a level, or the end of the text). A segment that does not start
// with a digit or "." carries no point: frequency and level stay 0.
int32_t ParseCalibrationLine(const char* text, double& frequency, double& level);

// Parses the points of a whole text: every point with a frequency above 0, in
// file order, as log10 of the frequency and the level; at most capacity of
// them. Returns their number.
int32_t ParseCalibrationPoints(const char* text, double* logFrequency, double* level, int32_t capacity);

// The level at log-frequency g from points (log-frequency, level) walked in
// file order: a point at g gives its level, between two points the level is
// interpolated linearly, beyond the ends the first or last level holds
// (0 dB without points). With points out of order the first one above g wins.
double InterpolateCalibrationLevel(double g, const double* logFrequency, const double* level, int32_t count);

// Reads a calibration file whole: its size must be 1 to 128000 bytes and its
// name must need no cleaning. A carriage return before a line feed is dropped,
// a leading UTF-8 byte-order mark is skipped and a NUL byte ends the text.
bool ReadCalibrationText(const char* path, std::string& text);
