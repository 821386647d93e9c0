#pragma once
// Runs a command-line program as a process, as a user would: no shell, its own
// stdout and stderr, a time limit (a hang fails the test instead of stopping it).

#include <string>
#include <vector>

struct CCliRun {
  int m_status = -1;  // exit status; -1 when killed or not started
  bool m_timedOut = false;
  double m_seconds = 0.0;
  std::string m_stdout;
  std::string m_stderr;
};

// env: "NAME=value" entries added to (or, "NAME=" with nothing after, removing
// NAME from) this process's environment.
// directory: where it runs (empty: here).
CCliRun RunCli(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
               const std::string& directory = "", double timeoutSeconds = 20.0);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
