#pragma once
// Small path, file and text operations shared by Phonometrica and Curvitrace.
// Texts are NUL-terminated byte strings (UTF-8 on Linux). Operations that
// return a const char* hand back a result buffer shared by every caller of
// that operation (one per thread); the next call overwrites it.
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
    static int32_t GetExeDirectory(char* destination);
    static const char* FileTitle(const char* path);
    static const char* StripExtension(const char* path);
    static const char* DirectoryOf(const char* path);
    static std::string FileStem(const char* path);
    static int32_t FileSizeOf(const char* path);
    static int32_t FindFiles(const char* directory, std::vector<std::string>& list,
                             const std::vector<std::string>& extensions);
    static int32_t CleanFileName(char* destination, const char* source);
    static FILE* OpenChecked(const char* path, const char* mode);

    // Texts
    static int32_t TextLength(const char* text);
    static int32_t PrintableLength(const char* text);
    static void CopyText(char* destination, const char* source);
    static void AppendText(char* text, const char* addition);
    static int32_t FormatText(char* destination, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    static int32_t CompareNoCase(const char* a, const char* b);
    static int32_t CompareNoCaseN(const char* a, const char* b, int32_t n);
    static const char* FindNoCase(const char* text, const char* pattern);
    static bool IsBlank(const char* text);
    static void TrimCopy(char* destination, int32_t length, const char* source);
    static double ParseFrequency(const char* text);
    static double RoundToSignificant(double x);
    static std::string CurrentTimeText();

    // Tag texts and 8-bit reduction
    static int32_t DecodeTagText(char* destination, const void* bytes, int32_t count,
                                 int32_t capacity = kTagTextSize);
    static void Utf8ToSingleByte(char* destination, const char* source, int32_t length);
    static int32_t UpperTransliterate(const char* source, char* destination);
    // ASCII stand-in of a Windows-1252 byte; bytes below 0x80 are returned unchanged.
    static unsigned char Transliterate(unsigned char byte);
};
