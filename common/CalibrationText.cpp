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

bool AllDigits(const std::string& line, size_t from, size_t to) {
  return from < to && std::all_of(line.begin() + static_cast<std::ptrdiff_t>(from),
                                  line.begin() + static_cast<std::ptrdiff_t>(to), IsDigit);
}

// A field written with thousands separators: 1 to 3 digits, then groups of a
// comma and three digits, then maybe a decimal point and digits ("10,000",
// "1,250.5").
bool HasThousandsGroups(const std::string& line, size_t start, size_t end) {
  size_t dot = line.find('.', start);
  dot = dot < end ? dot : end;
  const size_t comma = line.find(',', start);
  if (comma >= dot || comma - start > 3 || !AllDigits(line, start, comma)) return false;
  for (size_t at = comma; at < dot; at += 4) {
    if (line[at] != ',' || at + 4 > dot || !AllDigits(line, at + 1, at + 4)) return false;
  }
  return dot == end || AllDigits(line, dot + 1, end);
}

// Whether a decimal point, or a decimal comma, stands between two digits in [from, to).
bool HasDecimalMark(const std::string& line, size_t from, size_t to, char mark) {
  for (size_t i = from + 1; i + 1 < to; ++i)
    if (line[i] == mark && IsDigit(line[i - 1]) && IsDigit(line[i + 1])) return true;
  return false;
}

// Decimal commas become points, as the rule in the header says: the character
// after the first field (a comma between digits counted in it) decides. A first
// field with thousands separators loses them when the rest of its line writes
// decimals with a point; when nothing on the line tells, it is read with a
// decimal comma, as before, and said to be ambiguous.
EFrequencyCommas ReadDecimalCommas(std::string& line) {
  size_t first = 0;
  size_t last = line.size();
  while (first < last && IsBlank(line[first]))
    ++first;
  while (last > first && IsBlank(line[last - 1]))
    --last;
  const size_t start = first < last && line[first] == '"' ? first + 1 : first;
  size_t after = start;
  while (after < last && (IsTokenChar(line[after]) || IsDecimalComma(line, after, first, last)))
    ++after;
  const bool otherSeparator = after < last && IsFieldSeparator(line[after]);
  const bool quotedField = start > first && after < last && line[after] == '"';
  EFrequencyCommas commas = EFrequencyCommas::None;
  if ((otherSeparator || quotedField) && HasThousandsGroups(line, start, after)) {
    const bool pointElsewhere = HasDecimalMark(line, after, last, '.') || line.find('.', start) < after;
    if (pointElsewhere) {
      const size_t removed = static_cast<size_t>(std::count(line.begin() + static_cast<std::ptrdiff_t>(start),
                                                            line.begin() + static_cast<std::ptrdiff_t>(after), ','));
      line.erase(std::remove(line.begin() + static_cast<std::ptrdiff_t>(start),
                             line.begin() + static_cast<std::ptrdiff_t>(after), ','),
                 line.begin() + static_cast<std::ptrdiff_t>(after));
      after -= removed;
      last -= removed;
      commas = EFrequencyCommas::Thousands;
    } else if (!HasDecimalMark(line, after, last, ',')) {
      commas = EFrequencyCommas::Ambiguous;
    }
  }
  bool quoted = false;
  for (size_t i = first; i < last; ++i) {
    if (line[i] == '"')
      quoted = !quoted;
    else if (IsDecimalComma(line, i, first, last) && (quoted || otherSeparator))
      line[i] = '.';
  }
  return commas;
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

bool ReadPoint(std::string line, double& frequency, double& level, EFrequencyCommas* commas = nullptr) {
  if (!StartsAPoint(line)) return false;
  const EFrequencyCommas read = ReadDecimalCommas(line);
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
  if (commas != nullptr) *commas = read;
  return true;
}

// UTF-16 code units as single bytes: ASCII stays, Latin-1 letters keep the
// byte the transliteration knows, anything else becomes '?'. A NUL ends it;
// end is set to the offset of the unit that ended it.
std::string NarrowUtf16(const char* bytes, size_t size, bool bigEndian, size_t& end) {
  std::string out;
  out.reserve(size / 2);
  end = size;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
    const auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
    const unsigned unit = (static_cast<unsigned>(hi) << 8) | lo;
    if (unit == 0) {
      end = i;
      break;
    }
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

namespace {

struct CParsedPoint {
  double m_logFrequency;
  double m_level;
  int32_t m_line;
};

// One line of text from text: its length without the line end, and the
// characters consumed with it; -1 at the end of the text.
int32_t NextLine(const char* text, size_t& length) {
  if (text == nullptr || text[0] == '\0') return -1;
  length = 0;
  while (text[length] != '\0' && text[length] != '\n' && text[length] != '\r')
    ++length;
  size_t consumed = length;
  if (text[consumed] == '\r') ++consumed;
  if (text[consumed] == '\n') ++consumed;
  return static_cast<int32_t>(consumed);
}

// The points of a text in file order, at most capacity; each line read with
// thousands separators, or with commas that may be either, is noted.
std::vector<CParsedPoint> ParseLines(const char* text, int32_t capacity,
                                     std::vector<CCalibrationPoints::CCommaNote>* notes) {
  std::vector<CParsedPoint> points;
  const char* position = text;
  size_t length = 0;
  for (int32_t line = 1; static_cast<int32_t>(points.size()) < capacity; ++line) {
    const int32_t consumed = NextLine(position, length);
    if (consumed < 0) break;
    double frequency = 0.0;
    double level = 0.0;
    EFrequencyCommas commas = EFrequencyCommas::None;
    const std::string content(position, length);
    if (ReadPoint(content, frequency, level, &commas)) {
      points.push_back({std::log10(frequency), level, line});
      if (commas != EFrequencyCommas::None && notes != nullptr) notes->push_back({line, content, frequency, commas});
    }
    position += consumed;
  }
  std::stable_sort(points.begin(), points.end(),
                   [](const CParsedPoint& a, const CParsedPoint& b) { return a.m_logFrequency < b.m_logFrequency; });
  return points;
}

bool NonNulAfter(const std::string& bytes, size_t from) {
  return std::any_of(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(from, bytes.size())), bytes.end(),
                     [](char c) { return c != '\0'; });
}

}  // namespace

int32_t ParseCalibrationLine(const char* text, double& frequency, double& level) {
  frequency = 0.0;
  level = 0.0;
  size_t length = 0;
  const int32_t consumed = NextLine(text, length);
  if (consumed >= 0) ReadPoint(std::string(text, length), frequency, level);
  return consumed;
}

int32_t ParseCalibrationPoints(const char* text, double* logFrequency, double* level, int32_t capacity) {
  if (text == nullptr) return 0;
  const std::vector<CParsedPoint> points = ParseLines(text, capacity, nullptr);
  for (size_t i = 0; i < points.size(); ++i) {
    logFrequency[i] = points[i].m_logFrequency;
    level[i] = points[i].m_level;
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
    problem = path == nullptr ? "no name" : CUtil::ErrorText(errno);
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
    if (why != nullptr) *why = errno != 0 ? CUtil::ErrorText(errno) : "its name holds characters a file name may not";
    return false;
  }
  bytes.assign(static_cast<size_t>(size), '\0');
  const size_t read = fread(bytes.data(), 1, bytes.size(), file);
  const int error = ferror(file) != 0 ? errno : 0;
  fclose(file);
  bytes.resize(read);
  if (read == 0 && why != nullptr) *why = error != 0 ? CUtil::ErrorText(error) : "nothing could be read from it";
  return read > 0;
}

bool ReadCalibrationText(const char* path, std::string& text, std::string* why, int64_t* nulWithDataAfter) {
  std::string bytes;
  if (!ReadCalibrationBytes(path, bytes, why)) return false;
  size_t end = 0;
  if (StartsWith(bytes, kUtf16Le) || StartsWith(bytes, kUtf16Be)) {
    text = NarrowUtf16(bytes.data() + 2, bytes.size() - 2, StartsWith(bytes, kUtf16Be), end);
    end += 2;
  } else {
    end = strnlen(bytes.c_str(), bytes.size());
    text.assign(bytes.c_str(), end);
  }
  if (nulWithDataAfter != nullptr) *nulWithDataAfter = NonNulAfter(bytes, end) ? static_cast<int64_t>(end) : -1;
  DropCarriageReturns(text);
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return true;
}

CCalibrationPoints::EResult CCalibrationPoints::Read(const char* path, std::string* why) {
  std::string text;
  int64_t nulAt = -1;
  if (!ReadCalibrationText(path, text, why, &nulAt)) return EResult::CannotRead;
  std::vector<CCommaNote> notes;
  const std::vector<CParsedPoint> points = ParseLines(text.c_str(), calibration_text::kMaxPoints, &notes);
  if (points.empty()) return EResult::NoPoints;
  m_logFrequency.clear();
  m_level.clear();
  m_line.clear();
  for (const CParsedPoint& point : points) {
    m_logFrequency.push_back(point.m_logFrequency);
    m_level.push_back(point.m_level);
    m_line.push_back(point.m_line);
  }
  m_commaNotes = std::move(notes);
  m_nulWithDataAfter = nulAt;
  return EResult::Read;
}

CCalibrationPoints CCalibrationPoints::FromPoints(const std::vector<std::pair<double, double>>& points) {
  CCalibrationPoints made;
  for (const auto& [frequency, level] : points) {
    made.m_logFrequency.push_back(std::log10(frequency));
    made.m_level.push_back(level);
    made.m_line.push_back(static_cast<int32_t>(made.m_line.size()) + 1);
  }
  return made;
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
