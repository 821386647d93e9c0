#pragma once

// Tells a calibration file the tracer could have written itself from a
// foreign one, such as a precise chart provided by a microphone's maker.
class CCalibrationFileCheck
{
public:
    // Longest line copy looked at, its line end included.
    static constexpr int kLineCopySize = 63;

    virtual ~CCalibrationFileCheck() = default;

    // -1: cannot be judged; 0: every line neutral or own; 1: a line is foreign.
    static int CheckOwnCalibrationFile(const char* path);
    // 0: stop; +L: neutral or own; -L: foreign; L = the line's length with its line end.
    static int ClassifyCalibrationLine(const char* text);
};
