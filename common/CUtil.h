#pragma once
// Small path, file and text operations shared by Phonometrica and Curvitrace.
// Texts are NUL-terminated byte strings (UTF-8 on Linux). Operations that
// return a const char* hand back a result buffer shared by every caller of
// that operation (one per thread); the next call overwrites it.
// Operations that write into a caller's buffer take its capacity (the array
// forms pass it themselves): a text that does not fit is cut before the first
// UTF-8 character that would not fit whole, and the buffer always ends in a NUL.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CUtil {
 public:
  static constexpr int32_t kPathSize = 520;        // 519 bytes and a NUL
  static constexpr int32_t kShortPathSize = 260;   // FileTitle / StripExtension buffers
  static constexpr int32_t kCleanNameSize = 1024;  // CleanFileName destination
  static constexpr int32_t kFormatSize = 4096;     // FormatText destination
  static constexpr int32_t kTagTextSize = 16384;   // DecodeTagText destination

  virtual ~CUtil() = default;

  // Paths and files
  static int32_t GetExeDirectory(char* destination, int32_t capacity);
  template <size_t N>
  static int32_t GetExeDirectory(char (&destination)[N]) {
    return GetExeDirectory(destination, CapacityOf<N>());
  }
  static const char* FileTitle(const char* path);
  static const char* StripExtension(const char* path);
  static const char* DirectoryOf(const char* path);
  static std::string FileStem(const char* path);
  static int32_t FileSizeOf(const char* path);
  static int32_t FindFiles(const char* directory, std::vector<std::string>& list,
                           const std::vector<std::string>& extensions);
  static int32_t CleanFileName(char* destination, int32_t capacity, const char* source);
  template <size_t N>
  static int32_t CleanFileName(char (&destination)[N], const char* source) {
    return CleanFileName(destination, CapacityOf<N>(), source);
  }
  static FILE* OpenChecked(const char* path, const char* mode);

  // Texts
  static int32_t TextLength(const char* text);
  static int32_t PrintableLength(const char* text);
  static void CopyText(char* destination, int32_t capacity, const char* source);
  template <size_t N>
  static void CopyText(char (&destination)[N], const char* source) {
    CopyText(destination, CapacityOf<N>(), source);
  }
  static void AppendText(char* text, int32_t capacity, const char* addition);
  template <size_t N>
  static void AppendText(char (&text)[N], const char* addition) {
    AppendText(text, CapacityOf<N>(), addition);
  }
  // Returns the formatter's result: the length of the whole text, also when it was cut.
  static int32_t FormatText(char* destination, int32_t capacity, const char* format, ...)
      __attribute__((format(printf, 3, 4)));
  template <size_t N>
  static int32_t FormatText(char (&destination)[N], const char* format, ...) __attribute__((format(printf, 2, 3)));
  static int32_t FormatTextV(char* destination, int32_t capacity, const char* format, va_list args);
  static int32_t CompareNoCase(const char* a, const char* b);
  static int32_t CompareNoCaseN(const char* a, const char* b, int32_t n);
  static const char* FindNoCase(const char* text, const char* pattern);
  static bool IsBlank(const char* text);
  // Copies at most length bytes of source without its leading and trailing blanks.
  static void TrimCopy(char* destination, int32_t capacity, const char* source, int32_t length);
  template <size_t N>
  static void TrimCopy(char (&destination)[N], const char* source, int32_t length) {
    TrimCopy(destination, CapacityOf<N>(), source, length);
  }
  // Bytes of text[0..length) that fit in limit bytes without cutting a UTF-8 character.
  static int32_t Utf8FitLength(const char* text, int32_t length, int32_t limit);
  static double ParseFrequency(const char* text);
  static double RoundToSignificant(double x);
  static std::string CurrentTimeText();
  // The system's words for an error number ("No space left on device"); any
  // thread (strerror shares one buffer among them).
  static std::string ErrorText(int error);

  // Tag texts and 8-bit reduction
  static int32_t DecodeTagText(char* destination, int32_t capacity, const void* bytes, int32_t count);
  template <size_t N>
  static int32_t DecodeTagText(char (&destination)[N], const void* bytes, int32_t count) {
    return DecodeTagText(destination, CapacityOf<N>(), bytes, count);
  }
  static void Utf8ToSingleByte(char* destination, int32_t capacity, const char* source, int32_t length);
  template <size_t N>
  static void Utf8ToSingleByte(char (&destination)[N], const char* source, int32_t length) {
    Utf8ToSingleByte(destination, CapacityOf<N>(), source, length);
  }
  // Source and destination may be the same buffer.
  static int32_t UpperTransliterate(const char* source, char* destination, int32_t capacity);
  template <size_t N>
  static int32_t UpperTransliterate(const char* source, char (&destination)[N]) {
    return UpperTransliterate(source, destination, CapacityOf<N>());
  }
  // ASCII stand-in of a Windows-1252 byte; bytes below 0x80 are returned unchanged.
  static unsigned char Transliterate(unsigned char byte);

 private:
  template <size_t N>
  static constexpr int32_t CapacityOf() {
    static_assert(N > 0 && N <= static_cast<size_t>(INT32_MAX), "a text buffer holds at least its NUL");
    return static_cast<int32_t>(N);
  }
};

template <size_t N>
int32_t CUtil::FormatText(char (&destination)[N], const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t result = FormatTextV(destination, CapacityOf<N>(), format, args);
  va_end(args);
  return result;
}
