#pragma once
// What every command does with its options: parse them, answer --help, and
// report a bad command line. The exit statuses are the same for every command
// (kStatusHelp says them).

#include "analysis/CResponseBuilder.h"
#include "cli/phonometrica/COptionParser.h"

#include <string>
#include <vector>

class CCommandLine {
 public:
  // The work failed (a file could not be written, the analysis gave nothing).
  static constexpr int kFailed = 1;
  static constexpr int kUsageError = 2;
  // An input the command cannot use (a recording, a calibration file, a
  // picture) refused with the reason before any output is written: the same
  // status as a bad command line, for every command.
  static constexpr int kRefusedInput = kUsageError;
  static constexpr int kHandled = -1;  // --help was answered
  // The outputs were written, but the measurement had dropouts or clipped.
  static constexpr int kSuspectResult = 4;
  // The statuses above in words, for the help.
  static const char* const kStatusHelp;

  // kHandled after --help, kUsageError after a bad command line (an unknown
  // option, a missing value, more than `operands` file names), else 0.
  static int Parse(COptionParser& parser, const char* command, const char* synopsis, int argc, char** argv,
                   size_t operands = 0);
  // Reports a bad option value and returns kUsageError.
  static int Fail(const char* command, const COptionParser& parser);
  // Prints "phonometrica-cli COMMAND: message" and returns status.
  static int Report(const char* command, const std::string& message, int status);
  // Prints each warning as "phonometrica-cli COMMAND: warning: text".
  static void Warn(const char* command, const std::vector<std::string>& warnings);

  // A range the analysis can label: kMinFrequency <= fMin < fMax <= kMaxFrequency.
  static constexpr double kMinFrequency = 1.0;
  static constexpr double kMaxFrequency = 24000.0;  // half the engine's rate
  // False, with the range message, for a range outside those limits.
  static bool CheckRange(double fMin, double fMax, std::string& message);

  // A gate on the impulse response must hold a few samples: a shorter one
  // leaves nothing to transform.
  static constexpr double kMinGateMs = 0.1;  // 4.8 samples at 48000 Hz
  static constexpr double kMaxGateMs = CResponseBuilder::kUngatedMs;
  // False, with a message naming `option`, for a gate outside those limits
  // (0 is "ungated" where `zeroUngated`).
  static bool CheckGate(const char* option, double gateMs, bool zeroUngated, std::string& message);
  // --gain-db within the window's gain slider, -12 to +12 dB.
  static bool CheckGain(double gainDb, std::string& message);

  // --repeat N: the sweeps played back to back, 1 to MeasurementSignal::kMaxRepeat
  // (repeat keeps its value when the option is not given). False with the message.
  static bool ReadRepeat(COptionParser& parser, int32_t& repeat, std::string& message);

  // Before any command: a standard stream the caller closed is held open on
  // /dev/null for reading, so that no file opened later takes its number (and
  // writes to standard output fail instead of landing in that file).
  static void HoldStandardStreams();
  // After a command: standard output flushed and checked. A command that ended
  // well (0, or kSuspectResult) but could not write its standard output ends
  // with status 1 after a message; other statuses are kept.
  static int FinishStandardOutput(const char* command, int status);
};
