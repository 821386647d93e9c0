#pragma once
// The files of the views derived from the impulse response, written to an
// open stream (the caller makes the file safe). A line starting with '#'
// first says what the numbers are where a header row cannot.

#include <cstdio>

class CGroupDelay;
class CMinimumPhase;
class CTimeFrequency;

class CViewText {
 public:
  // frequency_hz,group_delay_ms
  static bool WriteGroupDelay(FILE* stream, const CGroupDelay& delay);
  // frequency_hz,phase_deg,minimum_phase_deg,excess_phase_deg,group_delay_ms,
  // minimum_phase_group_delay_ms,excess_group_delay_ms
  static bool WriteMinimumPhase(FILE* stream, const CMinimumPhase& phase);
  // frequency_hz, then a level in dB for each time: "<time>_ms".
  static bool WriteTimeFrequency(FILE* stream, const char* what, const CTimeFrequency& view);
};
