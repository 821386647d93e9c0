#pragma once
// The nearest result codes of the audio interface for libpulse error numbers.

#include <cstdint>

// Capture and catalogue result code (kAudio...) for a libpulse error (PA_ERR_...).
int32_t PulseErrorCode(int paError);
// Wave-output result code (kWave...) for a capture or catalogue result code.
int32_t PulseWaveCode(int32_t audioCode);

// The wave output's unspecified error.
constexpr int32_t kWaveError = 1;
