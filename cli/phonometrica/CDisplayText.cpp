/*
 * Prepares text for display. ValidUtf8 replaces each byte that does not start a well-formed UTF-8
 * sequence with U+FFFD. Escaped shows backslashes and control characters as escapes, and Json
 * quotes a string as a JSON literal. Escaped finds the C1 controls only as two-byte sequences, as
 * ValidUtf8 leaves them.
 */
#include "cli/phonometrica/CDisplayText.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr unsigned char kDelete = 0x7F;

// Length of the valid UTF-8 sequence at text[i], 0 when there is none.
size_t SequenceLength(const std::string& text, size_t i) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = at(i);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint32_t low = 0;  // the least code point of that length: shorter forms are overlong
  // Lead bytes C0 and C1 could only start overlong forms, and F5 and above would pass U+10FFFF, so
  // none of them starts a sequence.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    low = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid.
  if (i + length > text.size()) return 0;
  // The mask keeps the lead's payload bits: for length 3, 0x7F >> 3 = 0x0F keeps four bits.
  uint32_t code = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (at(i + k) & 0x3F);
  }
  // Refuses overlong forms, code points above U+10FFFF and UTF-16 surrogates; E0 80 80, for
  // example, decodes to 0, below 0x800.
  if (code < low || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return 0;
  return length;
}

std::string Hex(const char* format, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string CDisplayText::ValidUtf8(const std::string& text, bool& replaced) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t length = SequenceLength(text, i);
    if (length == 0) {
      out += kReplacement;
      // replaced is only ever set, never cleared, so the caller starts it false and may gather the
      // result over several calls.
      replaced = true;
      // Only one byte is skipped, so each following byte may still start a valid sequence.
      ++i;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

std::string CDisplayText::Escaped(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == kDelete) {
      out += Hex("\\x%02x", c);
    } else if (c == 0xC2 && next >= 0x80 && next < 0xA0) {  // C1 controls, U+0080..U+009F
      out += Hex("\\u%04x", next);
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string CDisplayText::Json(const std::string& utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      // Only bytes below 0x20 are escaped; DEL and non-ASCII bytes pass through as they are, which
      // JSON allows.
      out += Hex("\\u%04x", byte);
    } else {
      out += c;
    }
  }
  return out + "\"";
}
