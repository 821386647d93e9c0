#include "cli/phonometrica/CCommandLine.h"

#include <cstdio>
#include <cstring>

int CCommandLine::Parse(COptionParser& parser, const char* command, const char* synopsis, int argc, char** argv,
                        size_t operands) {
  for (int i = 0; i < argc && std::strcmp(argv[i], COptionParser::kEndOfOptions) != 0; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("usage: phonometrica-cli %s %s\n%s", command, synopsis, parser.Usage().c_str());
      return kHandled;
    }
  }
  if (!parser.Parse(argc, argv) || !parser.TakeOperands(operands)) {
    return Fail(command, parser);
  }
  return 0;
}

int CCommandLine::Fail(const char* command, const COptionParser& parser) {
  std::fprintf(stderr, "phonometrica-cli %s: %s\n", command, parser.Error().c_str());
  return kUsageError;
}

int CCommandLine::Report(const char* command, const std::string& message, int status) {
  std::fprintf(stderr, "phonometrica-cli %s: %s\n", command, message.c_str());
  return status;
}

void CCommandLine::Warn(const char* command, const std::vector<std::string>& warnings) {
  for (const std::string& warning : warnings)
    std::fprintf(stderr, "phonometrica-cli %s: warning: %s\n", command, warning.c_str());
}

bool CCommandLine::CheckRange(double fMin, double fMax, std::string& message) {
  if (fMin >= kMinFrequency && fMax > fMin && fMax <= kMaxFrequency) {
    return true;
  }
  char text[256];
  std::snprintf(text, sizeof text,
                "no usable range for %g Hz to %g Hz (the start frequency must be at least %g Hz and "
                "below the end frequency, the end at most %g Hz)",
                fMin, fMax, kMinFrequency, kMaxFrequency);
  message = text;
  return false;
}
