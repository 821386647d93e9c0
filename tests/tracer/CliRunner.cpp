/*
 * Runs programs as child processes through the shell and hands back what they printed. Run quotes
 * each argument, sends stdout and stderr to files in a scratch directory, then returns the exit
 * status with both texts. Tracer and MakeChart are built on Run, and ReadColumnValues parses the
 * "column,value" files the tracer writes.
 */
#include "tests/tracer/CliRunner.h"

#include "tests/common/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

namespace {
// Wraps text in single quotes so the shell takes it literally; each quote inside becomes '\'' so
// that it's turns into 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
}  // namespace

CliRunner::Result CliRunner::Run(const std::vector<std::string>& arguments) {
  TempDir scratch;
  std::string command;
  for (const std::string& argument : arguments)
    command += Quote(argument) + " ";
  command += "> " + Quote(scratch.Path("out")) + " 2> " + Quote(scratch.Path("err"));
  Result result;
  const int status = std::system(command.c_str());
  // A process ended by a signal has no exit code and reports -1.
  result.m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.m_stdout = TempDir::ReadFile(scratch.Path("out"));
  result.m_stderr = TempDir::ReadFile(scratch.Path("err"));
  return result;
}

CliRunner::Result CliRunner::Tracer(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{CURVITRACE_CLI};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return Run(command);
}

std::string CliRunner::MakeChart(const std::string& name, const std::string& dir) {
  const Result made = Run({PHONO_PYTHON3, MAKE_CHART_SCRIPT, name, dir});
  // An empty box tells the caller that the maker failed.
  if (made.m_status != 0) return {};
  std::string box = made.m_stdout;
  // Drops the line end printed after the box, whether it is \n or \r\n.
  while (!box.empty() && (box.back() == '\n' || box.back() == '\r'))
    box.pop_back();
  return box;
}

std::vector<double> CliRunner::ReadColumnValues(const std::string& path) {
  std::vector<double> values;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const auto comma = line.find(',');
    // Only the text after the first comma is kept, and lines without a comma are skipped; a file
    // that cannot be opened gives an empty vector.
    if (comma != std::string::npos) values.push_back(std::stod(line.substr(comma + 1)));
  }
  return values;
}
