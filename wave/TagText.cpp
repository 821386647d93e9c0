#include "wave/TagText.h"

#include <cstring>

#include "common/CUtil.h"

namespace TagText {

namespace {

constexpr uint8_t kLatin1Encoding = 0;
constexpr uint8_t kUtf16BigEndianEncoding = 2;
constexpr uint8_t kUtf8Encoding = 3;
constexpr uint32_t kReplacement = 0xFFFD;

void AppendUnit(std::vector<uint8_t>& out, uint32_t unit) {
  out.push_back(uint8_t(unit));
  out.push_back(uint8_t(unit >> 8));
}

// One code point from UTF-8; a malformed byte stands for itself as ISO-8859-1.
uint32_t NextCodePoint(const unsigned char*& p) {
  const uint32_t lead = *p++;
  const int follow = (lead >= 0xC2 && lead < 0xE0)   ? 1
                     : (lead >= 0xE0 && lead < 0xF0) ? 2
                     : (lead >= 0xF0 && lead < 0xF5) ? 3
                                                     : 0;
  if (follow == 0) return lead;
  uint32_t code = lead & (0x3F >> follow);
  const unsigned char* q = p;
  for (int i = 0; i < follow; ++i, ++q) {
    if ((*q & 0xC0) != 0x80) return lead;
    code = (code << 6) | (*q & 0x3F);
  }
  p = q;
  return (code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) ? kReplacement : code;
}

}  // namespace

std::string Latin1ToUtf8(const uint8_t* bytes, size_t count) {
  const size_t length = strnlen(reinterpret_cast<const char*>(bytes), count);
  size_t first = 0;
  size_t last = length;
  while (first < last && bytes[first] <= ' ')
    ++first;
  while (last > first && bytes[last - 1] <= ' ')
    --last;
  std::string text;
  for (size_t i = first; i < last; ++i) {
    const uint8_t c = bytes[i];
    if (c < 0x80) {
      text += char(c);
    } else {
      text += char(0xC0 | (c >> 6));
      text += char(0x80 | (c & 0x3F));
    }
  }
  return text;
}

namespace {

std::string DecodeTagText(const uint8_t* bytes, size_t count) {
  if (count == 0) return {};
  std::vector<char> text(CUtil::kTagTextSize, 0);
  const int32_t limit = count > size_t(INT32_MAX) ? INT32_MAX : int32_t(count);
  CUtil::DecodeTagText(text.data(), int32_t(text.size()), bytes, limit);
  text.back() = 0;
  return std::string(text.data());
}

}  // namespace

// Without a NUL in the bytes given, the tag decoder reads them as UTF-8.
std::string DecodeUtf8(const uint8_t* bytes, size_t count) {
  return DecodeTagText(bytes, strnlen(reinterpret_cast<const char*>(bytes), count));
}

std::string DecodeId3(uint8_t encoding, const uint8_t* bytes, size_t count) {
  if (encoding == kLatin1Encoding) return Latin1ToUtf8(bytes, count);
  // UTF-8 frames end their text with a NUL, which must not pass it off as UTF-16.
  if (encoding == kUtf8Encoding) return DecodeUtf8(bytes, count);
  // Big-endian UTF-16 without a byte-order mark: given the mark the decoder
  // reads it by (a text that carries its own mark keeps it).
  const bool marked = count >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE));
  if (encoding == kUtf16BigEndianEncoding && !marked && count > 0) {
    std::vector<uint8_t> withMark = {0xFE, 0xFF};
    withMark.insert(withMark.end(), bytes, bytes + count);
    return DecodeTagText(withMark.data(), withMark.size());
  }
  return DecodeTagText(bytes, count);
}

size_t AppendUtf16Le(std::vector<uint8_t>& out, const char* utf8) {
  size_t units = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p != 0) {
    const uint32_t code = NextCodePoint(p);
    if (code >= 0x10000) {
      AppendUnit(out, 0xD800 + ((code - 0x10000) >> 10));
      AppendUnit(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
      units += 2;
    } else {
      AppendUnit(out, code);
      ++units;
    }
  }
  return units;
}

void CopyBounded(char* destination, size_t capacity, const std::string& text) {
  size_t n = text.size() < capacity ? text.size() : capacity - 1;
  // Step back over continuation bytes so that no character is left half.
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
      --n;
  std::memcpy(destination, text.data(), n);
  destination[n] = 0;
}

int32_t LeadingNumber(const char* text, size_t length, int maxDigits) {
  size_t i = 0;
  while (i < length && text[i] == ' ')
    ++i;
  int32_t value = 0;
  for (int digits = 0; i < length && digits < maxDigits && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
    value = value * 10 + (text[i] - '0');
  return value;
}

}  // namespace TagText
