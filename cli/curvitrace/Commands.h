#pragma once

// curvitrace-cli commands; argv[0] is the first argument after the command's
// name. Exit status: 0 done, 2 bad command line, 3 failure (message on stderr).
int RunExtract(int argc, char** argv);
// extract for a chart of any layout (axes by two points each, curves by colour).
int RunExtractAnyChart(int argc, char** argv);
int RunRender(int argc, char** argv);

inline constexpr int kExitDone = 0;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFailure = 3;
