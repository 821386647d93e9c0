#include "tracer/CCalibrationFileCheck.h"

#include "common/CClassicLocale.h"
#include "common/CUtil.h"
#include "common/CalibrationText.h"
#include "tracer/CTraceFrame.h"

#include <cstdlib>
#include <string>

namespace
{
// The tracer writes 7-character frequencies, levels with two decimals and
// lines of at most 16 characters.
constexpr int kOwnFrequencyWidth = 7;
constexpr int kDecimalPointFromEnd = 3;
constexpr int kLongestOwnLine = 16;
constexpr int kShortestDataLine = 3;

bool IsTokenChar(char c)
{
    const unsigned char folded = CUtil::Transliterate(static_cast<unsigned char>(c));
    return (folded >= '0' && folded <= '9') || (folded >= 'A' && folded <= 'Z')
           || (folded >= 'a' && folded <= 'z') || folded == '.' || folded == '-' || folded == '+';
}

bool StartsLikeNumber(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
}

// What "%lf" reads from here; 0 when nothing converts.
double ReadNumber(const char* text)
{
    return std::strtod(text, nullptr);
}

int CopyLine(const char* text, char (&copy)[CCalibrationFileCheck::kLineCopySize + 1])
{
    int length = 0;
    while (length < CCalibrationFileCheck::kLineCopySize && text[length] != '\0')
    {
        copy[length] = text[length];
        if (text[length++] == '\n')
            break;
    }
    copy[length] = '\0';
    return length;
}

int SkipToken(const char* copy, int at)
{
    while (at < CCalibrationFileCheck::kLineCopySize && copy[at] != '\0' && IsTokenChar(copy[at]))
        ++at;
    return at;
}
} // namespace

int CCalibrationFileCheck::ClassifyCalibrationLine(const char* text)
{
    char copy[kLineCopySize + 1];
    const int length = CopyLine(text, copy);
    if (length >= kLineCopySize)
        return 0;
    if (length < kShortestDataLine || !StartsLikeNumber(copy[0]))
        return length;
    const CClassicLocale classic;
    const double frequency = ReadNumber(copy);
    if (frequency < kFrameLowestHz || frequency > kFrameHighestHz)
        return -length;

    const int tokenEnd = SkipToken(copy, 0);
    if (copy[tokenEnd] == '\0' || tokenEnd >= kLineCopySize - 1)
        return 0;
    if (tokenEnd != kOwnFrequencyWidth)
        return -length;
    int at = tokenEnd;
    while (at < kLineCopySize && copy[at] != '\0' && !IsTokenChar(copy[at]))
        ++at;
    if (copy[at] == '\0' || at >= kLineCopySize - 1)
        return 0;

    const double level = ReadNumber(copy + at);
    if (level < kFrameBottomDb || level > kFrameTopDb)
        return -length;
    const int levelEnd = SkipToken(copy, at);
    if (levelEnd - kDecimalPointFromEnd < at || copy[levelEnd - kDecimalPointFromEnd] != '.')
        return -length;
    return length > kLongestOwnLine ? -length : length;
}

int CCalibrationFileCheck::CheckOwnCalibrationFile(const char* path)
{
    std::string text;
    if (!ReadCalibrationText(path, text))
        return -1;
    bool foreign = false;
    std::size_t position = 0;
    while (position < text.size())
    {
        const int result = ClassifyCalibrationLine(text.c_str() + position);
        if (result == 0)
            return -1;
        foreign = foreign || result < 0;
        position += static_cast<std::size_t>(result < 0 ? -result : result);
    }
    return foreign ? 1 : 0;
}
