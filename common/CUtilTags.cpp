// Tag texts (UTF-16 with or without a byte-order mark, UTF-8) and the
// Windows-1252 transliteration of bytes 0x80 to 0xFF.
#include "common/CUtil.h"

#include <cstring>
#include <vector>

namespace {

// ASCII stand-ins for 0x80..0xFF read as Windows-1252.
constexpr unsigned char kTransliteration[128] = {
    0x45, 0x20, 0x2C, 0x53, 0x22, 0x2E, 0x2B, 0x2B, 0x5E, 0x25, 0x53, 0x28, 0x4F, 0x20, 0x5A, 0x20, 0x20, 0x27, 0x27,
    0x22, 0x22, 0x2E, 0x2D, 0x5F, 0x22, 0x54, 0x73, 0x29, 0x6F, 0x20, 0x7A, 0x59, 0x20, 0x21, 0x63, 0x4C, 0x6F, 0x59,
    0x7C, 0x53, 0x22, 0x43, 0x61, 0x22, 0x5F, 0x2D, 0x43, 0x2D, 0x6F, 0x7E, 0x32, 0x33, 0x27, 0x75, 0x50, 0x27, 0x2C,
    0x31, 0x6F, 0x22, 0x5F, 0x5F, 0x5F, 0x3F, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x43, 0x45, 0x45, 0x45, 0x45,
    0x49, 0x49, 0x49, 0x49, 0x44, 0x4E, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x78, 0x4F, 0x55, 0x55, 0x55, 0x55, 0x59, 0x70,
    0x53, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x63, 0x65, 0x65, 0x65, 0x65, 0x69, 0x69, 0x69, 0x69, 0x64, 0x6E,
    0x6F, 0x6F, 0x6F, 0x6F, 0x6F, 0x2F, 0x6F, 0x75, 0x75, 0x75, 0x75, 0x79, 0x70, 0x79,
};

constexpr unsigned char kNoBreakSpace = 0xA0;
constexpr unsigned char kEuroByte = 0x80;
constexpr char kUnconvertible = '?';

// Appends code point cp as UTF-8 when it fits before limit; false when it does not.
bool AppendUtf8(std::vector<char>& out, uint32_t cp, size_t limit) {
  char bytes[4];
  size_t n = 0;
  if (cp < 0x80) {
    bytes[n++] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    bytes[n++] = static_cast<char>(0xC0 | (cp >> 6));
    bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    bytes[n++] = static_cast<char>(0xE0 | (cp >> 12));
    bytes[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    bytes[n++] = static_cast<char>(0xF0 | (cp >> 18));
    bytes[n++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  }
  if (out.size() + n > limit) return false;
  out.insert(out.end(), bytes, bytes + n);
  return true;
}

// UTF-16LE units from bytes[0..count) up to a 16-bit NUL, as UTF-8 text;
// lone surrogates become '?'. The text is cut at a whole character before limit bytes.
std::vector<char> Utf16LeToUtf8(const unsigned char* bytes, int32_t count, size_t limit) {
  std::vector<char> out;
  const int32_t units = count / 2;
  auto unitAt = [bytes](int32_t i) { return static_cast<uint32_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };
  for (int32_t i = 0; i < units; ++i) {
    uint32_t cp = unitAt(i);
    if (cp == 0) break;
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units && unitAt(i + 1) >= 0xDC00 && unitAt(i + 1) < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = static_cast<uint32_t>(kUnconvertible);
    }
    if (!AppendUtf8(out, cp, limit)) break;
  }
  return out;
}

int32_t StoreText(char* destination, int32_t capacity, const std::vector<char>& text) {
  const int32_t n = CUtil::Utf8FitLength(text.data(), static_cast<int32_t>(text.size()), capacity - 1);
  if (n > 0)  // an empty vector may hold no storage at all
    memcpy(destination, text.data(), static_cast<size_t>(n));
  destination[n] = '\0';
  return n;
}

// Length of the valid UTF-8 sequence at s (at most avail bytes), 0 when there is none.
int32_t Utf8SequenceLength(const unsigned char* s, int32_t avail) {
  const unsigned char c = s[0];
  int32_t n = 0;
  if (c >= 0xC2 && c <= 0xDF)
    n = 2;
  else if (c >= 0xE0 && c <= 0xEF)
    n = 3;
  else if (c >= 0xF0 && c <= 0xF4)
    n = 4;
  if (n == 0 || n > avail) return 0;
  for (int32_t k = 1; k < n; ++k) {
    if ((s[k] & 0xC0) != 0x80) return 0;
  }
  return n;
}

// UTF-8 tag text kept as UTF-8 (the system's encoding): a control byte ends it,
// a no-break space becomes a space, a stray byte that is not UTF-8 (an 8-bit
// Windows-1252 text) becomes its ASCII stand-in; then trimmed.
void KeepUtf8(char* destination, int32_t capacity, const unsigned char* source, int32_t length) {
  std::vector<char> work;
  int32_t i = 0;
  while (i < length) {
    const unsigned char c = source[i];
    if (c < 0x20 || c == 0x7F) break;
    const int32_t n = c >= 0x80 ? Utf8SequenceLength(source + i, length - i) : 1;
    if (n == 2 && c == 0xC2 && source[i + 1] == kNoBreakSpace)
      work.push_back(' ');
    else if (n > 0)
      work.insert(work.end(), source + i, source + i + n);
    else
      work.push_back(static_cast<char>(CUtil::Transliterate(c)));
    i += n > 0 ? n : 1;
  }
  work.push_back('\0');
  CUtil::TrimCopy(destination, capacity, work.data(), CUtil::TextLength(work.data()));
}

}  // namespace

unsigned char CUtil::Transliterate(unsigned char byte) { return byte < 0x80 ? byte : kTransliteration[byte - 0x80]; }

int32_t CUtil::DecodeTagText(char* destination, int32_t capacity, const void* bytes, int32_t count) {
  if (destination == nullptr || capacity <= 0) return 0;
  destination[0] = '\0';
  if (bytes == nullptr || count <= 0) return 0;
  const auto* b = static_cast<const unsigned char*>(bytes);
  const size_t limit = static_cast<size_t>(capacity - 1 < kTagTextSize - 1 ? capacity - 1 : kTagTextSize - 1);

  if (count >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE))) {
    std::vector<unsigned char> units(b + 2, b + count);
    if (b[0] == 0xFE) {
      for (size_t i = 0; i + 1 < units.size(); i += 2)
        std::swap(units[i], units[i + 1]);
    }
    return StoreText(destination, capacity, Utf16LeToUtf8(units.data(), static_cast<int32_t>(units.size()), limit));
  }

  int32_t skip = 0;
  while (skip < count && b[skip] < 0x20)
    ++skip;
  const int32_t remaining = count - skip;
  if (memchr(b + skip, 0, static_cast<size_t>(remaining)) != nullptr)
    return StoreText(destination, capacity, Utf16LeToUtf8(b, count, limit));

  // The trimmed text is never longer than its source.
  std::vector<char> work(static_cast<size_t>(remaining) + 1);
  KeepUtf8(work.data(), static_cast<int32_t>(work.size()), b + skip, remaining);
  return StoreText(destination, capacity, std::vector<char>(work.data(), work.data() + strlen(work.data())));
}

void CUtil::Utf8ToSingleByte(char* destination, int32_t capacity, const char* source, int32_t length) {
  if (destination == nullptr || capacity <= 0) return;
  destination[0] = '\0';
  if (source == nullptr || length <= 0 || source[0] == '\0') return;
  const auto* s = reinterpret_cast<const unsigned char*>(source);
  // One byte per character: cut to the destination before the trim, as a longer source would be.
  const int32_t kept = length < capacity - 1 ? length : capacity - 1;
  std::vector<char> work;
  work.reserve(static_cast<size_t>(kept) + 1);
  int32_t i = 0;
  while (i < length && static_cast<int32_t>(work.size()) < kept) {
    const unsigned char c = s[i];
    unsigned char out = c;
    int32_t used = 1;
    if (c == 0xE2 && i + 2 < length && s[i + 1] == 0x82 && s[i + 2] == 0xAC) {
      out = kEuroByte;
      used = 3;
    } else if (c >= 0xC2 && c <= 0xDF && i + 1 < length) {
      out = static_cast<unsigned char>(((c & 3) * 64) | (s[i + 1] & 0x3F));
      if (out == kNoBreakSpace) out = ' ';
      used = 2;
    }
    if (out == 0 || out < 0x20 || out == 0x7F) break;
    work.push_back(static_cast<char>(out));
    i += used;
  }
  work.push_back('\0');
  TrimCopy(destination, capacity, work.data(), TextLength(work.data()));
}

int32_t CUtil::UpperTransliterate(const char* source, char* destination, int32_t capacity) {
  if (source == nullptr || destination == nullptr || capacity <= 0) return 0;
  // Every byte written is ASCII, so a cut by bytes splits no character.
  int32_t n = 0;
  for (; n < capacity - 1 && source[n] != '\0'; ++n) {
    unsigned char c = static_cast<unsigned char>(source[n]);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    if (c < 0x20)
      c = '_';
    else if (c >= 0x80)
      c = kTransliteration[c - 0x80];
    destination[n] = static_cast<char>(c);
  }
  destination[n] = '\0';
  return n;
}
