#include "cli/phonometrica/CCommandLine.h"

#include <cstdio>
#include <cstring>

int CCommandLine::Parse(COptionParser& parser, const char* command, const char* synopsis, int argc,
                        char** argv) {
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("usage: phonometrica-cli %s %s\n%s", command, synopsis, parser.Usage().c_str());
      return kHandled;
    }
  }
  if (!parser.Parse(argc, argv)) {
    return Fail(command, parser);
  }
  return 0;
}

int CCommandLine::Fail(const char* command, const COptionParser& parser) {
  std::fprintf(stderr, "phonometrica-cli %s: %s\n", command, parser.Error().c_str());
  return kUsageError;
}
