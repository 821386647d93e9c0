#pragma once
#include <cstdint>

class CCalibrationPoints;

// The commands of phonometrica-cli. Each takes the arguments after its own
// name and returns the process's exit status.

struct CCommand {
  const char* m_name;
  int (*m_run)(int argc, char** argv);
  const char* m_summary;
};

int RunDevicesCommand(int argc, char** argv);
int RunSignalCommand(int argc, char** argv);
int RunMeasureCommand(int argc, char** argv);
int RunAnalyseCommand(int argc, char** argv);
int RunInfoCommand(int argc, char** argv);
int RunResponseCommand(int argc, char** argv);
int RunImpedanceCommand(int argc, char** argv);

// measure --response: the deconvolved response of the recording into a CSV
// file, as the response command writes it, corrected by calibration when given
// (the points measure's --calib read), the `repeat` sweeps it holds averaged,
// divided by the reference channel when one was recorded (count samples).
// csv null: no file, the summary line alone (the delay from the reference).
// Returns the exit status.
int WriteSweepResponse(const int16_t* samples, int32_t count, double fMin, double fMax, const char* csv, double gateMs,
                       const CCalibrationPoints* calibration, int32_t repeat = 1, const int16_t* reference = nullptr);
// The same file checked before the measurement: false after a message.
bool CheckSweepResponseFile(const char* csv);
