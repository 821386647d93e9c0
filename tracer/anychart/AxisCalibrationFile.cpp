/*
 * Reads and writes the axis calibration as a small JSON document. JsonReader parses the text into
 * a Json tree, ReadAxis pulls the scale and two points of each axis from it, and Parse accepts the
 * result only once AxisMapping::Problem finds nothing, so a rejected file never changes the
 * caller's calibration. Format writes the same shape back with 17 significant digits, enough for
 * each double to read back as the same value. Read caps the file size before parsing; Write hands
 * the whole text to CFileReplace.
 */
#include "tracer/anychart/AxisCalibrationFile.h"

#include "common/CClassicLocale.h"
#include "common/CUtil.h"
#include "common/picture/CFileReplace.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace {
constexpr const char* kAxisNames[2] = {"x-axis", "y-axis"};
// 1 << 20 is 1048576 bytes.
constexpr std::size_t kMaxFileBytes = 1 << 20;

// The part of JSON a calibration uses: objects, arrays, strings, numbers.
struct Json {
  enum class Kind { Object, Array, String, Number, Other } m_kind = Kind::Other;
  std::map<std::string, Json> m_members;
  std::vector<Json> m_items;
  std::string m_text;
  double m_number = 0.0;

  const Json* Member(const char* name) const {
    const auto found = m_members.find(name);
    return found == m_members.end() ? nullptr : &found->second;
  }
};

// Recursive descent over the text with m_at as the single read position; the first failure stops
// the parse and its message is kept in m_error.
class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : m_text(text) {}

  bool ReadDocument(Json& value) {
    if (!ReadValue(value, 0)) return false;
    SkipSpace();
    // Anything other than whitespace after the top value is an error.
    return m_at == m_text.size() || Fail("text after the end");
  }
  const std::string& Error() const { return m_error; }

 private:
  static constexpr int kMaxDepth = 16;

  bool Fail(const std::string& why) {
    // Only the first failure is recorded, since each caller above it then fails in turn; the byte
    // is counted from 1.
    if (m_error.empty()) m_error = why + " at byte " + std::to_string(m_at + 1);
    return false;
  }
  void SkipSpace() {
    while (m_at < m_text.size() && std::strchr(" \t\r\n", m_text[m_at]) != nullptr)
      ++m_at;
  }
  bool Take(char c) {
    SkipSpace();
    if (m_at < m_text.size() && m_text[m_at] == c) {
      ++m_at;
      return true;
    }
    return false;
  }
  bool ReadString(std::string& out) {
    if (!Take('"')) return Fail("a quoted name or text was expected");
    while (m_at < m_text.size() && m_text[m_at] != '"') {
      // A backslash is dropped and the next character kept as is, so an escaped quote does not end
      // the text and escapes such as \n yield the plain letter.
      if (m_text[m_at] == '\\') ++m_at;  // the escaped character itself; names here need no more
      if (m_at < m_text.size()) out.push_back(m_text[m_at++]);
    }
    return Take('"') || Fail("a text is not closed");
  }
  bool ReadValue(Json& value, int depth) {
    // The depth bound limits the recursion, so deeply nested brackets fail with a message instead
    // of growing the stack.
    if (depth > kMaxDepth) return Fail("too deeply nested");
    SkipSpace();
    if (m_at >= m_text.size()) return Fail("the text ends early");
    const char c = m_text[m_at];
    if (c == '{') {
      ++m_at;
      value.m_kind = Json::Kind::Object;
      // An empty object is accepted; otherwise members are read as long as a comma follows each
      // one.
      if (Take('}')) return true;
      do {
        std::string name;
        if (!ReadString(name)) return false;
        if (!Take(':')) return Fail("':' was expected");
        if (!ReadValue(value.m_members[name], depth + 1)) return false;
      } while (Take(','));
      return Take('}') || Fail("'}' was expected");
    }
    if (c == '[') {
      ++m_at;
      value.m_kind = Json::Kind::Array;
      if (Take(']')) return true;
      do {
        value.m_items.emplace_back();
        if (!ReadValue(value.m_items.back(), depth + 1)) return false;
      } while (Take(','));
      return Take(']') || Fail("']' was expected");
    }
    if (c == '"') {
      value.m_kind = Json::Kind::String;
      return ReadString(value.m_text);
    }
    // Anything not an object, array or text must be a number: literals such as true or null fail
    // here, and the infinity or NaN strtod can return is refused by the isfinite test. The number
    // is read while the CClassicLocale object made here exists, as Format writes while one exists.
    const CClassicLocale classic;
    const char* start = m_text.c_str() + m_at;
    char* end = nullptr;
    value.m_number = std::strtod(start, &end);
    if (end == start || !std::isfinite(value.m_number)) return Fail("a value was expected");
    value.m_kind = Json::Kind::Number;
    m_at += static_cast<std::size_t>(end - start);
    return true;
  }

  // A reference: the reader must not outlive the text given to its constructor.
  const std::string& m_text;
  std::size_t m_at = 0;
  std::string m_error;
};

// False when the member is missing or not a number; `out` is then left as it was.
bool Number(const Json& object, const char* name, double& out) {
  const Json* member = object.Member(name);
  if (member == nullptr || member->m_kind != Json::Kind::Number) return false;
  out = member->m_number;
  return true;
}

// Empty when read, else what is missing.
std::string ReadAxis(const Json& root, int axis, AxisPoint (&points)[2], bool& log) {
  const std::string name = kAxisNames[axis];
  const Json* object = root.Member(kAxisNames[axis]);
  if (object == nullptr || object->m_kind != Json::Kind::Object) return "no \"" + name + "\" object";
  const Json* scale = object->Member("scale");
  if (scale == nullptr || scale->m_kind != Json::Kind::String || (scale->m_text != "log" && scale->m_text != "linear"))
    return "\"" + name + "\" needs \"scale\": \"log\" or \"linear\"";
  // `log` is set before the points are checked; Parse copies the result out only when every check
  // passes.
  log = scale->m_text == "log";
  const Json* list = object->Member("points");
  // Exactly two points; a third is refused, not ignored.
  if (list == nullptr || list->m_kind != Json::Kind::Array || list->m_items.size() != 2)
    return "\"" + name + "\" needs \"points\" with two points";
  for (int k = 0; k < 2; ++k) {
    const Json& point = list->m_items[static_cast<std::size_t>(k)];
    if (point.m_kind != Json::Kind::Object || !Number(point, "x", points[k].m_x) ||
        !Number(point, "y", points[k].m_y) || !Number(point, "value", points[k].m_value))
      return "a point of \"" + name + "\" needs numbers \"x\", \"y\" and \"value\"";
  }
  return {};
}
}  // namespace

std::string AxisCalibrationFile::Format(const AxisCalibration& calibration) {
  const CClassicLocale classic;
  std::string text = "{\n";
  for (int axis = 0; axis < 2; ++axis) {
    const AxisPoint* points = axis == 0 ? calibration.m_xAxis : calibration.m_yAxis;
    const bool log = axis == 0 ? calibration.m_logX : calibration.m_logY;
    char line[256];
    std::snprintf(line, sizeof line, "  \"%s\": {\"scale\": \"%s\", \"points\": [", kAxisNames[axis],
                  log ? "log" : "linear");
    text += line;
    for (int k = 0; k < 2; ++k) {
      // %.17g writes 20 as 20 and 0.1 as 0.10000000000000001, which reads back as the same double.
      std::snprintf(line, sizeof line, "%s{\"x\": %.17g, \"y\": %.17g, \"value\": %.17g}", k == 0 ? "" : ", ",
                    points[k].m_x, points[k].m_y, points[k].m_value);
      text += line;
    }
    // No comma after the last axis, since this reader, like JSON, takes no comma before a closing
    // brace.
    text += axis == 0 ? "]},\n" : "]}\n";
  }
  return text + "}\n";
}

bool AxisCalibrationFile::Parse(const std::string& text, const std::string& name, AxisCalibration& calibration,
                                std::string& error) {
  Json root;
  JsonReader reader(text);
  if (!reader.ReadDocument(root)) {
    error = name + " is not an axis calibration: " + reader.Error();
    return false;
  }
  if (root.m_kind != Json::Kind::Object) {
    error = name + " is not an axis calibration: no object at the top";
    return false;
  }
  AxisCalibration read;
  // Checks stop at the first problem, in this order: x axis, y axis, then the geometry of both
  // together.
  std::string why = ReadAxis(root, 0, read.m_xAxis, read.m_logX);
  if (why.empty()) why = ReadAxis(root, 1, read.m_yAxis, read.m_logY);
  if (why.empty()) why = AxisMapping::Problem(read);
  if (!why.empty()) {
    error = name + " is not a usable axis calibration: " + why;
    return false;
  }
  calibration = read;
  return true;
}

bool AxisCalibrationFile::Read(const std::string& path, AxisCalibration& calibration, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path + ": " + CUtil::ErrorText(errno);
    return false;
  }
  // One byte more than the limit is read so that a larger file is seen through gcount instead of
  // being cut silently at the limit.
  std::string text(kMaxFileBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // gcount is the number of bytes actually read; the buffer shrinks to it.
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxFileBytes) {
    error = path + " is too large for an axis calibration";
    return false;
  }
  return Parse(text, path, calibration, error);
}

bool AxisCalibrationFile::Write(const std::string& path, const AxisCalibration& calibration, std::string& error) {
  const std::string text = Format(calibration);
  return CFileReplace::Write(path, text.data(), text.size(), error);
}
