#pragma once
// Texts read from files (tags), made safe to show: valid UTF-8 always, control
// characters visible on a terminal, JSON strings that parse.
#include <string>

class CDisplayText {
 public:
  // The text with each byte that does not start a valid UTF-8 sequence (a stray
  // byte, an overlong form, a surrogate, beyond U+10FFFF) replaced by U+FFFD;
  // `replaced` is set when one was.
  static std::string ValidUtf8(const std::string& text, bool& replaced);
  // Valid UTF-8 for a terminal: control characters (C0, DEL, C1) as \xNN or
  // \u00NN, a backslash doubled, so that nothing moves the cursor or rings.
  static std::string Escaped(const std::string& utf8);
  // Valid UTF-8 as a JSON string, quotes included.
  static std::string Json(const std::string& utf8);
};
