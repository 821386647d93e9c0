#pragma once
// WAV files written by the commands: a measurement saved as Save Audio File does,
// and the plain measurement signal.
#include <cstdint>

class CAudio;
class CGraphical;

class CWaveFiles {
public:
    // The recording of a finished measurement with its tags; prints the message on failure.
    static bool SaveMeasurement(const char* path, const CAudio& audio, const CGraphical& graph, double fMin,
                                double fMax);
    // True when path names a ".wav" file (any letter case).
    static bool IsWavName(const char* path);
    static bool WritePlain(const char* path, const int16_t* samples, int32_t count);
};
