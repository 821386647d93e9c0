// phonometrica-cli: the measurement engine from the command line.
#include <cstdio>
#include <cstring>

#include "CVersion.h"  // packaging: --version
#include "cli/phonometrica/CCommandLine.h"
#include "cli/phonometrica/Commands.h"

namespace {

// The table serves both dispatch and the usage text: a command is found by an exact,
// case-sensitive match on its name, and the commands are listed in this order.
constexpr CCommand kCommands[] = {
    {"devices", RunDevicesCommand, "list the input and output devices with their indices"},
    {"signal", RunSignalCommand, "write the measurement signal (--fmin HZ --fmax HZ -o FILE)"},
    {"measure", RunMeasureCommand, "measure a response through the chosen devices"},
    {"analyse", RunAnalyseCommand, "check a saved recording and replay it through the analysis"},
    {"info", RunInfoCommand, "show the metadata of a WAV file"},
    {"response", RunResponseCommand, "deconvolve a saved recording: impulse response, response with phase, distortion"},
    {"impedance", RunImpedanceCommand, "a driver's impedance through a resistor jig and its Thiele-Small parameters"},
};

void PrintUsage(FILE* stream) {
  std::fprintf(stream, "usage: phonometrica-cli COMMAND [options]\n\ncommands:\n");
  for (const CCommand& command : kCommands) {
    // "%-10s" pads each name to ten columns so the summaries line up; a longer name pushes its
    // summary right.
    std::fprintf(stream, "  %-10s %s\n", command.m_name, command.m_summary);
  }
  std::fprintf(stream, "\n'phonometrica-cli COMMAND --help' lists a command's options.\n\n%s",
               CCommandLine::kStatusHelp);
}

}  // namespace

int main(int argc, char** argv) {
  // This runs before any version, usage or command output is written.
  CCommandLine::HoldStandardStreams();
  if (CVersion::Requested(argc, argv)) return CVersion::Print("phonometrica-cli");  // packaging
  // Without a command, the usage is an error: it goes to stderr and the exit status is 2. An
  // explicit --help or -h prints it to stdout and passes status 0 through FinishStandardOutput.
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    PrintUsage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : CCommandLine::FinishStandardOutput("--help", 0);
  }
  for (const CCommand& command : kCommands) {
    if (std::strcmp(argv[1], command.m_name) == 0) {
      // The command sees only its own arguments. For example, "phonometrica-cli signal --fmin 20"
      // has argc 4, so RunSignalCommand gets 2 arguments starting at "--fmin".
      return CCommandLine::FinishStandardOutput(command.m_name, command.m_run(argc - 2, argv + 2));
    }
  }
  // An unknown command exits with 2, the same status as a missing one.
  std::fprintf(stderr, "phonometrica-cli: unknown command '%s'\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
