#include "common/CalibrationText.h"
#include "common/CClassicLocale.h"
#include "common/CUtil.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using calibration_text::kSegmentLength;
constexpr double kSameFrequency = 2.5e-16;  // log10 distance under which two frequencies are one

bool IsTokenChar(char raw)
{
    // Bytes of 0x80 and above count as the ASCII character they stand for.
    const unsigned char c = CUtil::Transliterate(static_cast<unsigned char>(raw));
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-'
        || c == '+';
}

double ScanNumber(const char* text)
{
    double value = 0.0;
    CClassicLocale classic;
    if (sscanf(text, "%lf", &value) != 1)
        value = 0.0;
    return value;
}

void DropCarriageReturns(std::string& text)
{
    size_t out = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        text[out++] = text[i];
    }
    text.resize(out);
}

} // namespace

int32_t ParseCalibrationLine(const char* text, double& frequency, double& level)
{
    frequency = 0.0;
    level = 0.0;
    if (text == nullptr)
        return -1;
    char copy[kSegmentLength + 1];
    int32_t length = 0;
    while (length < kSegmentLength && text[length] != '\0') {
        copy[length] = text[length];
        ++length;
        if (copy[length - 1] == '\n')
            break;
    }
    copy[length] = '\0';
    // The end of the text ends the file; an empty segment would never advance.
    if (length == 0)
        return -1;
    if (!((copy[0] >= '0' && copy[0] <= '9') || copy[0] == '.'))
        return length;

    frequency = ScanNumber(copy);
    int32_t i = 0;
    while (i < length && IsTokenChar(copy[i]))
        ++i;
    if (i >= length)
        return -1;
    while (i < length && !IsTokenChar(copy[i]))
        ++i;
    if (i >= length)
        return -1;
    level = ScanNumber(copy + i);
    return length;
}

int32_t ParseCalibrationPoints(const char* text, double* logFrequency, double* level, int32_t capacity)
{
    if (text == nullptr)
        return 0;
    const size_t length = strlen(text);
    int32_t count = 0;
    size_t position = 0;
    while (position < length && count < capacity) {
        double frequency = 0.0;
        double value = 0.0;
        const int32_t r = ParseCalibrationLine(text + position, frequency, value);
        if (frequency > 0.0) {
            logFrequency[count] = std::log10(frequency);
            level[count] = value;
            ++count;
        }
        if (r < 0)
            break;
        position += static_cast<size_t>(r);
    }
    return count;
}

double InterpolateCalibrationLevel(double g, const double* L, const double* V, int32_t count)
{
    for (int32_t j = 0; j < count; ++j) {
        if (std::fabs(g - L[j]) < kSameFrequency)
            return V[j];
        if (L[j] > g) {
            if (j == 0)
                return V[0];
            if (std::fabs(g - L[j - 1]) < kSameFrequency)
                return V[j - 1];
            return V[j - 1] + (g - L[j - 1]) * (V[j] - V[j - 1]) / (L[j] - L[j - 1]);
        }
    }
    return count > 0 ? V[count - 1] : 0.0;
}

bool ReadCalibrationText(const char* path, std::string& text)
{
    const int32_t size = CUtil::FileSizeOf(path);
    if (size <= 0 || size > calibration_text::kMaxFileSize)
        return false;
    FILE* file = CUtil::OpenChecked(path, "rb");
    if (file == nullptr)
        return false;
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
    const size_t read = fread(buffer.data(), 1, static_cast<size_t>(size), file);
    fclose(file);
    if (read == 0)
        return false;
    text.assign(buffer.data(), strnlen(buffer.data(), read));
    DropCarriageReturns(text);
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    return true;
}
