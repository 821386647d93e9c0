// Bounded text operations, frequency texts, rounding and the time stamp.
#include "common/CClassicLocale.h"
#include "common/CUtil.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <ctime>

namespace {

// TextLength scans at most this many bytes; a text with no NUL inside that span reports one less,
// so the length plus a terminator still fits in a buffer of this size.
constexpr size_t kTextLengthScan = 1048576;
constexpr int32_t kPrintableMax = 4095;
constexpr int32_t kCompareLength = 520;
constexpr int32_t kBlankScan = 4096;
constexpr int32_t kFrequencyChars = 31;
constexpr int32_t kTimeTextSize = 128;

int UpperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

int LowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

int32_t CUtil::TextLength(const char* text) {
  if (text == nullptr) return 0;
  const size_t n = strnlen(text, kTextLengthScan);
  return n == kTextLengthScan ? static_cast<int32_t>(kTextLengthScan - 1) : static_cast<int32_t>(n);
}

int32_t CUtil::PrintableLength(const char* text) {
  if (text == nullptr) return 0;
  int32_t n = 0;
  // Counts only bytes 0x20 to 0x7E from the start, stopping at the first other byte or after 4095
  // bytes.
  while (n < kPrintableMax) {
    const unsigned char c = static_cast<unsigned char>(text[n]);
    if (c < 0x20 || c >= 0x7F) break;
    ++n;
  }
  return n;
}

void CUtil::CopyText(char* destination, int32_t capacity, const char* source) {
  if (destination == nullptr || capacity <= 0) return;
  const char* s = OrEmpty(source);
  // The copy is capped by both the destination and kPathSize. Scanning limit + 1 bytes lets
  // Utf8FitLength see that the source runs past the limit and cut before a split character;
  // memmove allows the source to overlap the destination.
  const int32_t limit = capacity - 1 < kPathSize - 1 ? capacity - 1 : kPathSize - 1;
  const int32_t n = Utf8FitLength(s, static_cast<int32_t>(strnlen(s, static_cast<size_t>(limit) + 1)), limit);
  memmove(destination, s, static_cast<size_t>(n));
  destination[n] = '\0';
}

void CUtil::AppendText(char* text, int32_t capacity, const char* addition) {
  if (text == nullptr || addition == nullptr || capacity <= 0) return;
  const int32_t used = static_cast<int32_t>(strnlen(text, static_cast<size_t>(capacity)));
  if (used == capacity) {  // not terminated inside its buffer: end it where it fits
    text[Utf8FitLength(text, used, capacity - 1)] = '\0';
    return;
  }
  // Room left before the terminator: with capacity 10 and 6 bytes used, 3 bytes of the addition
  // fit.
  const int32_t room = capacity - 1 - used;
  const int32_t n =
      Utf8FitLength(addition, static_cast<int32_t>(strnlen(addition, static_cast<size_t>(room) + 1)), room);
  memmove(text + used, addition, static_cast<size_t>(n));
  text[used + n] = '\0';
}

int32_t CUtil::FormatText(char* destination, int32_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t result = FormatTextV(destination, capacity, format, args);
  va_end(args);
  return result;
}

int32_t CUtil::FormatTextV(char* destination, int32_t capacity, const char* format, va_list args) {
  va_list again;
  // A va_list cannot be read twice, so a copy is kept for a second vsnprintf when the first one's
  // output was too long.
  va_copy(again, args);
  char work[kFormatSize];
  const int result = vsnprintf(work, sizeof work, OrEmpty(format), args);
  const char* text = work;
  std::string whole;
  if (result >= kFormatSize) {
    // Formatted again whole, so that the cut can see which character it splits.
    whole.resize(static_cast<size_t>(result) + 1);
    vsnprintf(whole.data(), whole.size(), OrEmpty(format), again);
    text = whole.data();
  }
  va_end(again);
  if (destination != nullptr && capacity > 0) {
    const int32_t limit = capacity - 1 < kFormatSize - 1 ? capacity - 1 : kFormatSize - 1;
    // A negative result (a format error) copies nothing and leaves an empty text.
    const int32_t n = result > 0 ? Utf8FitLength(text, result, limit) : 0;
    memcpy(destination, text, static_cast<size_t>(n));
    destination[n] = '\0';
  }
  // The full formatted length is returned, as vsnprintf reports it, even when the destination
  // holds less.
  return result;
}

int32_t CUtil::CompareNoCase(const char* a, const char* b) { return CompareNoCaseN(a, b, kCompareLength); }

int32_t CUtil::CompareNoCaseN(const char* a, const char* b, int32_t n) {
  const char* pa = OrEmpty(a);
  const char* pb = OrEmpty(b);
  // Only ASCII letters are folded to upper case, and a null text counts as empty. The sign follows
  // the first differing byte, and a NUL shared by both ends the comparison.
  for (int32_t i = 0; i < n; ++i) {
    const int ca = UpperAscii(static_cast<unsigned char>(pa[i]));
    const int cb = UpperAscii(static_cast<unsigned char>(pb[i]));
    if (ca != cb) return ca - cb;
    if (ca == 0) break;
  }
  return 0;
}

const char* CUtil::FindNoCase(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr) return nullptr;
  const size_t m = strlen(pattern);
  // Each start position is tried in turn. An empty pattern matches at text itself.
  for (const char* p = text;; ++p) {
    size_t k = 0;
    while (k < m && p[k] != '\0' &&
           LowerAscii(static_cast<unsigned char>(p[k])) == LowerAscii(static_cast<unsigned char>(pattern[k])))
      ++k;
    if (k == m) return p;
    if (*p == '\0') return nullptr;
  }
}

bool CUtil::IsBlank(const char* text) {
  const char* t = OrEmpty(text);
  // Only the space character counts as blank, and only the first 4096 bytes are looked at; a null
  // or empty text is blank.
  for (int32_t i = 0; i < kBlankScan && t[i] != '\0'; ++i) {
    if (t[i] != ' ') return false;
  }
  return true;
}

void CUtil::TrimCopy(char* destination, int32_t capacity, const char* source, int32_t length) {
  if (destination == nullptr || capacity <= 0) return;
  destination[0] = '\0';
  if (source == nullptr || source[0] == '\0' || length <= 0) return;
  // Every byte up to 0x20, control bytes included, counts as space.
  auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  int32_t start = 0;
  while (start < length && source[start] != '\0' && isSpace(source[start]))
    ++start;
  int32_t end = start;
  while (end < length && source[end] != '\0')
    ++end;
  // The cut to capacity comes before trailing spaces are removed, so spaces left at the cut are
  // dropped too.
  end = start + Utf8FitLength(source + start, end - start, capacity - 1);
  while (end > start && isSpace(source[end - 1]))
    --end;
  memmove(destination, source + start, static_cast<size_t>(end - start));
  destination[end - start] = '\0';
}

int32_t CUtil::Utf8FitLength(const char* text, int32_t length, int32_t limit) {
  // Bytes of text that fit in limit without splitting a UTF-8 character. For "aé" (61 C3 A9) with
  // limit 2, s[2] is a continuation byte and C3 heads a 2-byte character, so the result is 1.
  if (length <= limit) return length > 0 ? length : 0;
  if (limit <= 0) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  auto isContinuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  if (!isContinuation(s[limit])) return limit;
  // The first byte left out continues a character: cut before that character's lead byte.
  for (int32_t back = 1; back <= 3 && back <= limit; ++back) {
    const unsigned char c = s[limit - back];
    if (isContinuation(c)) continue;
    const int32_t bytes = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return bytes > back ? limit - back : limit;
  }
  return limit;  // no lead byte within reach: not UTF-8 here, cut by bytes
}

double CUtil::ParseFrequency(const char* text) {
  if (text == nullptr) return 0.0;
  // "khz" anywhere, in any case, multiplies by 1000. Only the first 31 bytes are parsed, with
  // commas as decimal points: "1,5 kHz" gives 1500.
  const double factor = FindNoCase(text, "khz") != nullptr ? 1000.0 : 1.0;
  char copy[kFrequencyChars + 1];
  const size_t n = strnlen(text, kFrequencyChars);
  memcpy(copy, text, n);
  copy[n] = '\0';
  for (size_t i = 0; i < n; ++i) {
    if (copy[i] == ',') copy[i] = '.';
  }
  double value = 0.0;
  {
    CClassicLocale classic;
    if (sscanf(copy, "%lf", &value) != 1) value = 0.0;
  }
  return value * factor;
}

double CUtil::RoundToSignificant(double x) {
  const double magnitude = std::fabs(x);
  if (magnitude < 0.01) return 0.0;
  double c = 0.1;
  // Scales until three significant digits lie before the point. For 12.345, c goes from 0.1 to 1
  // to 10; trunc(123.45 + 0.5) / 10 gives 12.3.
  while (c * magnitude < 100.0)
    c = c * 10.0;
  const double rounded = std::trunc(c * magnitude + 0.5) / c;
  // The sign is put back afterwards, so halves round away from zero.
  return x < 0.0 ? -rounded : rounded;
}

std::string CUtil::CurrentTimeText() {
  // Local time as year:month:day:hour:minute; an empty string when the conversion or the
  // formatting fails.
  const time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local) == nullptr) return {};
  char text[kTimeTextSize];
  if (strftime(text, sizeof text, "%Y:%m:%d:%H:%M", &local) == 0) return {};
  return text;
}

// The returned pointer is copied into the std::string before buffer goes out of scope.
std::string CUtil::ErrorText(int error) {
  char buffer[256] = "";
  // The GNU form returns the text, in the buffer or in a constant table.
  return strerror_r(error, buffer, sizeof buffer);
}
