#include "common/CalibrationText.h"
#include "common/CClassicLocale.h"
#include "common/CUtil.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <sys/stat.h>

namespace {

constexpr double kSameFrequency = 2.5e-16;  // log10 distance under which two frequencies are one
constexpr unsigned char kUtf16Le[] = {0xFF, 0xFE};
constexpr unsigned char kUtf16Be[] = {0xFE, 0xFF};
constexpr char kUnconvertible = '?';

// Bytes of 0x80 and above count as the ASCII character they stand for.
unsigned char Folded(char raw) { return CUtil::Transliterate(static_cast<unsigned char>(raw)); }

bool IsTokenChar(char raw) {
  const unsigned char c = Folded(raw);
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' || c == '+';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsBlank(char raw) {
  const unsigned char c = Folded(raw);
  return c == ' ' || c == '\t';
}

// A separator that tells a decimal comma from a field comma on its line.
bool IsFieldSeparator(char raw) { return IsBlank(raw) || raw == ';'; }

bool IsDecimalComma(const std::string& line, size_t i, size_t first, size_t last) {
  return line[i] == ',' && i > first && i + 1 < last && IsDigit(line[i - 1]) && IsDigit(line[i + 1]);
}

// Decimal commas become points, as the rule in the header says: the character
// after the first field (a comma between digits counted in it) decides.
void ReadDecimalCommas(std::string& line) {
  size_t first = 0;
  size_t last = line.size();
  while (first < last && IsBlank(line[first]))
    ++first;
  while (last > first && IsBlank(line[last - 1]))
    --last;
  size_t after = first < last && line[first] == '"' ? first + 1 : first;
  while (after < last && (IsTokenChar(line[after]) || IsDecimalComma(line, after, first, last)))
    ++after;
  const bool otherSeparator = after < last && IsFieldSeparator(line[after]);
  bool quoted = false;
  for (size_t i = first; i < last; ++i) {
    if (line[i] == '"')
      quoted = !quoted;
    else if (IsDecimalComma(line, i, first, last) && (quoted || otherSeparator))
      line[i] = '.';
  }
}

// The number a token starts with: "1e3", "1000Hz", "-1.5dB" are numbers;
// "Hz", a date "2024-05-01" or "1.2.3" are not (digits after the number).
bool ReadNumberToken(const std::string& line, size_t start, size_t end, double& value) {
  const std::string token = line.substr(start, end - start);
  char* stop = nullptr;
  {
    const CClassicLocale classic;
    value = std::strtod(token.c_str(), &stop);
  }
  if (stop == token.c_str()) return false;
  return std::none_of(static_cast<const char*>(stop), token.c_str() + token.size(), IsDigit);
}

// The next token from position at: [start, end); false when there is none.
bool NextToken(const std::string& line, size_t& at, size_t& start, size_t& end) {
  while (at < line.size() && !IsTokenChar(line[at]))
    ++at;
  if (at >= line.size()) return false;
  start = at;
  while (at < line.size() && IsTokenChar(line[at]))
    ++at;
  end = at;
  return true;
}

bool StartsAPoint(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i]))
    ++i;
  if (i < line.size() && line[i] == '"') ++i;
  return i < line.size() && (IsDigit(line[i]) || line[i] == '.' || line[i] == '+');
}

bool ReadPoint(std::string line, double& frequency, double& level) {
  if (!StartsAPoint(line)) return false;
  ReadDecimalCommas(line);
  size_t at = 0;
  size_t start = 0;
  size_t end = 0;
  double f = 0.0;
  double v = 0.0;
  if (!NextToken(line, at, start, end) || !ReadNumberToken(line, start, end, f)) return false;
  if (!NextToken(line, at, start, end) || !ReadNumberToken(line, start, end, v)) return false;
  if (!std::isfinite(f) || !std::isfinite(v) || !(f > 0.0)) return false;
  frequency = f;
  level = v;
  return true;
}

// UTF-16 code units as single bytes: ASCII stays, Latin-1 letters keep the
// byte the transliteration knows, anything else becomes '?'. A NUL ends it.
std::string NarrowUtf16(const char* bytes, size_t size, bool bigEndian) {
  std::string out;
  out.reserve(size / 2);
  for (size_t i = 0; i + 1 < size; i += 2) {
    const auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
    const auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
    const unsigned unit = (static_cast<unsigned>(hi) << 8) | lo;
    if (unit == 0) break;
    out.push_back(unit < 0x100 ? static_cast<char>(unit) : kUnconvertible);
  }
  return out;
}

bool StartsWith(const std::string& bytes, const unsigned char (&mark)[2]) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == mark[0] &&
         static_cast<unsigned char>(bytes[1]) == mark[1];
}

void DropCarriageReturns(std::string& text) {
  size_t out = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    text[out++] = text[i];
  }
  text.resize(out);
}

}  // namespace

int32_t ParseCalibrationLine(const char* text, double& frequency, double& level) {
  frequency = 0.0;
  level = 0.0;
  if (text == nullptr || text[0] == '\0') return -1;
  size_t length = 0;
  while (text[length] != '\0' && text[length] != '\n' && text[length] != '\r')
    ++length;
  size_t consumed = length;
  if (text[consumed] == '\r') ++consumed;
  if (text[consumed] == '\n') ++consumed;
  ReadPoint(std::string(text, length), frequency, level);
  return static_cast<int32_t>(consumed);
}

int32_t ParseCalibrationPoints(const char* text, double* logFrequency, double* level, int32_t capacity) {
  if (text == nullptr) return 0;
  std::vector<std::pair<double, double>> points;
  const char* position = text;
  while (static_cast<int32_t>(points.size()) < capacity) {
    double frequency = 0.0;
    double value = 0.0;
    const int32_t r = ParseCalibrationLine(position, frequency, value);
    if (r < 0) break;
    if (frequency > 0.0) points.emplace_back(std::log10(frequency), value);
    position += r;
  }
  std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < points.size(); ++i) {
    logFrequency[i] = points[i].first;
    level[i] = points[i].second;
  }
  return static_cast<int32_t>(points.size());
}

double InterpolateCalibrationLevel(double g, const double* L, const double* V, int32_t count) {
  for (int32_t j = 0; j < count; ++j) {
    if (std::fabs(g - L[j]) < kSameFrequency) return V[j];
    if (L[j] > g) {
      if (j == 0) return V[0];
      if (std::fabs(g - L[j - 1]) < kSameFrequency) return V[j - 1];
      return V[j - 1] + (g - L[j - 1]) * (V[j] - V[j - 1]) / (L[j] - L[j - 1]);
    }
  }
  return count > 0 ? V[count - 1] : 0.0;
}

int32_t CalibrationFileSize(const char* path, std::string* why) {
  struct stat status {};
  std::string problem;
  // Looked at without opening it: opening a FIFO would wait for a writer.
  if (path == nullptr || stat(path, &status) != 0)
    problem = path == nullptr ? "no name" : std::strerror(errno);
  else if (S_ISDIR(status.st_mode))
    problem = "it is a directory";
  else if (!S_ISREG(status.st_mode))
    problem = "it is not a regular file";
  else if (status.st_size == 0)
    problem = "it is empty";
  else if (status.st_size > calibration_text::kMaxFileSize)
    problem = "it is larger than " + std::to_string(calibration_text::kMaxFileSize) + " bytes";
  if (why != nullptr) *why = problem;
  return problem.empty() ? static_cast<int32_t>(status.st_size) : 0;
}

bool ReadCalibrationBytes(const char* path, std::string& bytes, std::string* why) {
  const int32_t size = CalibrationFileSize(path, why);
  if (size <= 0) return false;
  errno = 0;
  FILE* file = CUtil::OpenChecked(path, "rb");
  if (file == nullptr) {
    if (why != nullptr) *why = errno != 0 ? std::strerror(errno) : "its name holds characters a file name may not";
    return false;
  }
  bytes.assign(static_cast<size_t>(size), '\0');
  const size_t read = fread(bytes.data(), 1, bytes.size(), file);
  const int error = ferror(file) != 0 ? errno : 0;
  fclose(file);
  bytes.resize(read);
  if (read == 0 && why != nullptr) *why = error != 0 ? std::strerror(error) : "nothing could be read from it";
  return read > 0;
}

bool ReadCalibrationText(const char* path, std::string& text, std::string* why) {
  std::string bytes;
  if (!ReadCalibrationBytes(path, bytes, why)) return false;
  if (StartsWith(bytes, kUtf16Le) || StartsWith(bytes, kUtf16Be))
    text = NarrowUtf16(bytes.data() + 2, bytes.size() - 2, StartsWith(bytes, kUtf16Be));
  else
    text.assign(bytes.c_str(), strnlen(bytes.c_str(), bytes.size()));
  DropCarriageReturns(text);
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return true;
}

CCalibrationPoints::EResult CCalibrationPoints::Read(const char* path, std::string* why) {
  std::string text;
  if (!ReadCalibrationText(path, text, why)) return EResult::CannotRead;
  std::vector<double> logFrequency(calibration_text::kMaxPoints);
  std::vector<double> level(calibration_text::kMaxPoints);
  const int32_t count =
      ParseCalibrationPoints(text.c_str(), logFrequency.data(), level.data(), calibration_text::kMaxPoints);
  if (count == 0) return EResult::NoPoints;
  logFrequency.resize(static_cast<size_t>(count));
  level.resize(static_cast<size_t>(count));
  m_logFrequency = std::move(logFrequency);
  m_level = std::move(level);
  return EResult::Read;
}

double CCalibrationPoints::LevelAt(double logFrequency) const {
  return InterpolateCalibrationLevel(logFrequency, m_logFrequency.data(), m_level.data(), Count());
}

std::string CalibrationFileProblem(const char* path) {
  const std::string name = path != nullptr ? path : "";
  CCalibrationPoints points;
  std::string why;
  switch (points.Read(path, &why)) {
    case CCalibrationPoints::EResult::CannotRead:
      return "cannot read the calibration file " + name + ": " + why;
    case CCalibrationPoints::EResult::NoPoints:
      return "no calibration points in " + name;
    default:
      return {};
  }
}
