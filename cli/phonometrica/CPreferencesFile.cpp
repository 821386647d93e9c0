/*
 * Reads the window's QSettings INI store without Qt. Parse keeps only the keys of the
 * "[Preferences]" group whose values decode to a single string, stored in m_values; GetString then
 * serves them to the shared preference code. ReadValue undoes QSettings quoting, with Unescape and
 * AppendUtf8 handling backslash escapes.
 */
#include "cli/phonometrica/CPreferencesFile.h"

#include "common/CUtil.h"
#include "common/picture/CFileKind.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr const char* kStoreName = "/QZ/Phonometrica.conf";
constexpr const char* kGroup = "[Preferences]";

// Strips spaces and tabs at both ends: "  a b \t" becomes "a b", and blank input gives "".
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Encodes a code point as one, two or three UTF-8 bytes. For example 0xE9 becomes
// 0xC0|(0xE9>>6)=0xC3, then 0x80|(0xE9&0x3F)=0xA9.
void AppendUtf8(std::string& out, unsigned long code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | ((code >> 12) & 0x0F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The escape after a backslash at text[i]; i is left on its last character.
void Unescape(const std::string& text, size_t& i, std::string& out) {
  static const std::string kLetters = "abfnrtv";
  static const std::string kCodes = "\a\b\f\n\r\t\v";
  const char c = text[i];
  // The escape letters map by position onto the control characters: 'n' is at index 4 in kLetters,
  // giving '\n' from kCodes.
  if (const size_t k = kLetters.find(c); k != std::string::npos) {
    out += kCodes[k];
  } else if (c == 'x' || (c >= '0' && c <= '7')) {
    const int base = c == 'x' ? 16 : 8;
    // An octal escape's first digit is c itself, while a hex escape starts after the 'x'. So
    // "\101" reads the digits "101", which is 65.
    const size_t from = c == 'x' ? i + 1 : i;
    size_t end = from;
    while (end < text.size() && (base == 16 ? std::isxdigit(static_cast<unsigned char>(text[end])) != 0
                                            : text[end] >= '0' && text[end] <= '7'))
      ++end;
    AppendUtf8(out, std::strtoul(text.substr(from, end - from).c_str(), nullptr, base));
    // Leaves i on the last digit so the caller's ++i moves past the escape.
    i = end - 1;
  } else {
    out += c;  // \" \\ \' \? and anything else stand for themselves
  }
}

// A value as QSettings writes one: false when it is not a single string (a
// list, or another type).
bool ReadValue(const std::string& raw, std::string& value) {
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '"') {
      // The quotes only change how ',' and ';' are read; they are never copied into the value.
      quoted = !quoted;
    } else if (c == '\\' && i + 1 < raw.size()) {
      // A backslash as the last character fails this test and is kept as a literal through the
      // final branch.
      Unescape(raw, ++i, out);
    } else if (!quoted && c == ',') {
      // An unquoted comma means QSettings wrote a list, which does not count as one string.
      return false;
    } else if (!quoted && c == ';') {
      // An unquoted ';' starts a trailing comment, so the rest of the value is ignored.
      break;
    } else {
      out += c;
    }
  }
  // QSettings doubles a leading "@" in plain strings. A single leading "@" marks a typed value
  // such as "@ByteArray(...)", which is refused.
  if (out.rfind("@@", 0) == 0) {
    out.erase(0, 1);
  } else if (!out.empty() && out[0] == '@') {
    return false;
  }
  value = out;
  return true;
}

}  // namespace

std::string CPreferencesFile::StorePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME is used only when it is an absolute path. Without HOME the path becomes
  // "/.config/QZ/Phonometrica.conf".
  if (config != nullptr && config[0] == '/') return std::string(config) + kStoreName;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config" + kStoreName;
}

CPreferencesFile::CPreferencesFile() {
  const std::string path = StorePath();
  std::string why;
  // A missing or unreadable store leaves m_values empty, so every lookup falls back to its
  // default.
  if (!CFileKind::CheckInput(path, why)) return;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  Parse(text.str());
}

CPreferencesFile::CPreferencesFile(const std::string& text) { Parse(text); }

void CPreferencesFile::Parse(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  bool inGroup = false;
  while (std::getline(lines, line)) {
    // Drops the '\r' of CRLF line endings before trimming.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = Trimmed(line);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
    if (trimmed[0] == '[') {
      // Any other group header switches reading off until "[Preferences]" appears again.
      inGroup = trimmed == kGroup;
      continue;
    }
    const size_t equals = trimmed.find('=');
    std::string value;
    // Both key and value are trimmed, and the value is split at the first '='. A key seen twice
    // keeps its last value.
    if (inGroup && equals != std::string::npos && ReadValue(Trimmed(trimmed.substr(equals + 1)), value)) {
      m_values[Trimmed(trimmed.substr(0, equals))] = value;
    }
  }
}

void CPreferencesFile::GetString(char* destination, int32_t capacity, const char* name, const char* defaultText) {
  if (destination == nullptr || name == nullptr || capacity <= 0) return;
  const auto found = m_values.find(name);
  const bool present = found != m_values.end();
  const std::string& text = present ? found->second : std::string();
  // CopyStored is given whether the key was found and its text; when it declines, the default text
  // is copied instead.
  if (CopyStored(present, text.c_str(), static_cast<int32_t>(text.size()), destination, capacity)) return;
  CUtil::CopyText(destination, capacity, defaultText);
}
