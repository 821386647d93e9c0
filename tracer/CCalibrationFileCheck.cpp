#include "tracer/CCalibrationFileCheck.h"

#include "common/CClassicLocale.h"
#include "common/CalibrationText.h"
#include "tracer/CCalibrationWriter.h"
#include "tracer/CTraceFrame.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// The tracer ends its lines with CR LF.
constexpr const char* kOwnLineEnd = "\r\n";

// The frequency and level of a line when it reads back to exactly the same
// text the writer would make of them.
bool ReadOwnLine(const std::string& line, double& frequency, double& level) {
  char* stop = nullptr;
  {
    const CClassicLocale classic;
    frequency = std::strtod(line.c_str(), &stop);
    level = std::strtod(stop, nullptr);
  }
  if (!(frequency >= kFrameLowestHz && frequency <= kFrameHighestHz && level >= kFrameBottomDb && level <= kFrameTopDb))
    return false;
  char formatted[CCalibrationWriter::kLineSize];
  CCalibrationWriter::FormatCalibrationLine(formatted, frequency, level);
  std::string expected = formatted;
  if (expected.empty() || expected.back() != '\n') return false;
  expected.pop_back();
  return line == expected + kOwnLineEnd;
}

int LineLength(const char* text) {
  const char* newline = std::strchr(text, '\n');
  return static_cast<int>(newline != nullptr ? newline - text + 1 : std::strlen(text));
}
}  // namespace

int CCalibrationFileCheck::ClassifyCalibrationLine(const char* text) {
  const int length = LineLength(text);
  if (length == 0) return 0;
  double frequency = 0.0;
  double level = 0.0;
  return ReadOwnLine(std::string(text, static_cast<std::size_t>(length)), frequency, level) ? length : -length;
}

int CCalibrationFileCheck::CheckOwnCalibrationFile(const char* path) {
  std::string text;
  // The bytes as they are on disk, line ends and encoding untouched, so that
  // only what the tracer itself writes can match.
  if (!ReadCalibrationBytes(path, text) || std::strlen(text.c_str()) != text.size()) return kForeignFile;
  double previous = 0.0;
  std::size_t position = 0;
  while (position < text.size()) {
    const int length = LineLength(text.c_str() + position);
    double frequency = 0.0;
    double level = 0.0;
    // The tracer writes its points by rising frequency.
    if (!ReadOwnLine(text.substr(position, static_cast<std::size_t>(length)), frequency, level) ||
        frequency <= previous)
      return kForeignFile;
    previous = frequency;
    position += static_cast<std::size_t>(length);
  }
  return kOwnFile;
}
