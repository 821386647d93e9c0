#pragma once

#include <string>

// Reads a calibration text file whole, as the calibration readers take it:
// 1 to 128000 bytes, a name that needs no cleaning, a carriage return before a
// line feed dropped, and the text ending at its first NUL byte.
class CCalibrationText
{
public:
    static constexpr int kMaxFileSize = 128000;

    virtual ~CCalibrationText() = default;

    static bool Load(const char* path, std::string& text);
};
