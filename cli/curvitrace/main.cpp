// curvitrace-cli: Curvitrace's curve extraction and chart drawing from the
// command line, for batch work and tests.
#include "CVersion.h"  // packaging: --version
#include "cli/curvitrace/Commands.h"
#include "common/picture/CRuntimeDirectory.h"
#include "common/picture/OffscreenApplication.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// One table entry: the name matched against argv[1], the function run with the remaining
// arguments, and its usage text.
struct Command {
  const char* m_name;
  int (*m_run)(int, char**);
  const char* m_usage;
};

// Two entries share the name "extract". Dispatch runs the first match, RunExtract, which passes
// any-chart command lines on by itself, so the second entry only adds its usage to the help.
constexpr Command kCommands[] = {
    {"extract", RunExtract,
     "extract PICTURE [--box LEFT,TOP,RIGHT,BOTTOM] -o FILE.txt [--rows FILE.csv|-] [--png CHART.png] [--overwrite]\n"
     "    finds the curve of a chart picture and writes it as a calibration file. --box gives the\n"
     "    pixel rows and columns of the picture's 20 Hz (LEFT) and 20 kHz (RIGHT) lines and of its\n"
     "    +20 dB (TOP) and -30 dB (BOTTOM) lines; without it the picture must be a 1000 x 250 capture\n"
     "    of the plot area. An existing calibration file not written by Curvitrace is kept unless\n"
     "    --overwrite is given. The box must lie within the picture. Files are checked before any\n"
     "    work: the picture must be a readable file, no output may be the picture or another output."},
    {"extract", RunExtract,
     "extract PICTURE --x-axis PX1,PY1,F1,PX2,PY2,F2 --y-axis PX1,PY1,V1,PX2,PY2,V2 [--log-x] [--log-y]\n"
     "        --colour '#RRGGBB' [--name NAME] [--tolerance N] [--format txt|frd|zma|csv]\n"
     "        [--ppo 48 | --points N | --grid FILE] [--min-phase] [--save-axes CAL.json] -o FILE\n"
     "extract PICTURE --axes-file CAL.json --colour '#RRGGBB' ... -o FILE\n"
     "    traces the curves of a chart of any layout by their colour. Each axis is set by two points:\n"
     "    their picture coordinates in pixels (x right, y down, fractions allowed) and their values;\n"
     "    a rotated or skewed scan is handled by the points. --colour may be repeated (with --name)\n"
     "    for several curves, one column each in --format csv. The output holds the curve at 48 points\n"
     "    an octave (--ppo), at N points (--points) or at the frequencies of another file (--grid),\n"
     "    within the traced range. --min-phase gives FRD and ZMA the minimum phase of the traced level\n"
     "    (the band where it holds is written in the file). --save-axes keeps the axes for other charts."},
    {"render", RunRender,
     "render FILE.txt -o CHART.png [--rows FILE.csv|-]\n"
     "    draws a calibration file on the tracer's chart."},
};

// Prints every entry's usage, both forms of extract included.
void PrintUsage(FILE* stream) {
  std::fprintf(stream, "usage: curvitrace-cli COMMAND ...\n");
  for (const Command& command : kCommands)
    std::fprintf(stream, "  %s\n", command.m_usage);
}

int Usage() {
  PrintUsage(stderr);
  return kExitUsage;
}
}  // namespace

int main(int argc, char** argv) {
  // packaging: --version and --help answer on stdout, before Qt starts.
  if (CVersion::Requested(argc, argv)) return CVersion::Print("curvitrace-cli");
  // Only a lone --help or -h prints the help on stdout with status 0; a --help after a command
  // name is passed to that command like any other argument.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage(stdout);
    return 0;
  }
  // Drawing needs no screen.
  CRuntimeDirectory::Provide();
  // Qt is given an argument list built from the program name alone, so the user's arguments are
  // not passed to Qt.
  OffscreenArguments qt(argv[0]);
  QGuiApplication application(qt.argc, qt.argv);
  // Without a command, the usage goes to stderr with status 2.
  if (argc < 2) return Usage();
  for (const Command& command : kCommands)
    if (std::strcmp(argv[1], command.m_name) == 0) return command.m_run(argc - 2, argv + 2);
  return Usage();
}
