#pragma once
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
