#pragma once
// What every command does with its options: parse them, answer --help, and
// report a bad command line (exit status 2).

#include "cli/phonometrica/COptionParser.h"

class CCommandLine {
public:
  static constexpr int kUsageError = 2;
  static constexpr int kHandled = -1;  // --help was answered
  // The outputs were written, but the measurement had dropouts or clipped.
  static constexpr int kSuspectResult = 4;

  // kHandled after --help, kUsageError after a bad command line, else 0.
  static int Parse(COptionParser& parser, const char* command, const char* synopsis, int argc,
                   char** argv);
  // Reports a bad option value and returns kUsageError.
  static int Fail(const char* command, const COptionParser& parser);
};
