/*
 * Starts the drawing helper program and waits for it, in two ways. Run passes the fixed job
 * arguments and graph options on the command line and streams the points through a pipe to the
 * helper's standard input. RunCommand hands over a whole command with its arguments and returns
 * its exit status. Both find the helper with HelperPath and flush stdio before spawning, so text
 * this process has already buffered comes out before the child's. Both then block in WaitFor until
 * the child ends.
 */
#include "cli/phonometrica/CGraphHelper.h"

#include "cli/phonometrica/CGraphOutput.h"
#include "common/CUtil.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

// Loops until every byte is written, retrying on EINTR and moving past partial writes; false on
// any other error or a zero-byte write.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, at, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    at += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Beside phonometrica-cli (the build tree), else in the installed package's folder.
std::string ProgramDirectory() {
  char dir[CUtil::kPathSize] = {};
  CUtil::GetExeDirectory(dir);
  return dir;
}

std::string HelperPath() {
  std::string base = ProgramDirectory();
  // A slash is added only when missing, so both candidate paths join cleanly.
  if (!base.empty() && base.back() != '/') {
    base += '/';
  }
  const std::string beside = base + CGraphHelper::kProgramName;
  const std::string installed = base + "../lib/phonometrica/" + CGraphHelper::kProgramName;
  // The build-tree helper wins when it is executable. The installed one is chosen only when it is
  // executable and the build-tree one is not, so when neither exists the start error names the
  // beside path.
  return ::access(beside.c_str(), X_OK) == 0 || ::access(installed.c_str(), X_OK) != 0 ? beside : installed;
}

// The pointers refer into the strings' own storage, so arguments must outlive argv and stay
// unchanged while argv is used; the list ends with the null that posix_spawn needs.
char** Arguments(std::vector<std::string>& arguments, std::vector<char*>& argv) {
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  return argv.data();
}

// Retries waitpid when a signal interrupts it; on any other error status stays 0, which the
// callers read as a normal exit with status 0.
int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

int CGraphHelper::RunCommand(const char* command, int argc, char** argv, std::string& error) {
  const std::string program = HelperPath();
  // Example: RunCommand("analyse", 2, {"a.wav", "--smooth"}) runs HELPER --command analyse
  // PROGRAM_DIR a.wav --smooth.
  std::vector<std::string> arguments = {program, kCommandMode, command, ProgramDirectory()};
  arguments.insert(arguments.end(), argv, argv + argc);
  std::vector<char*> pointers;
  pid_t pid = -1;
  std::fflush(stdout);
  std::fflush(stderr);
  const int spawned = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, Arguments(arguments, pointers), environ);
  if (spawned != 0) {
    error = "cannot start " + program + ": " + CUtil::ErrorText(spawned);
    return -1;
  }
  const int status = WaitFor(pid);
  // A child ended by a signal gives 1, so the caller sees a failure rather than a raw wait status.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

bool CGraphHelper::Run(const CGraphOutput& output, const CJob& job, std::string& error) {
  const std::string program = HelperPath();
  char number[2][64];
  // %.17g keeps every significant digit of a double, so the helper reads back the same frequency
  // limits.
  std::snprintf(number[0], sizeof number[0], "%.17g", job.m_fMin);
  std::snprintf(number[1], sizeof number[1], "%.17g", job.m_fMax);
  std::vector<std::string> arguments = {program,   job.m_command,   ProgramDirectory(), number[0],
                                        number[1], job.m_recording, job.m_title,        job.m_microphone};
  for (const std::string& option : output.Arguments()) {
    arguments.push_back(option);
  }
  std::vector<char*> argv;
  Arguments(arguments, argv);

  int toHelper[2];
  // O_CLOEXEC keeps both pipe ends out of the helper, except the read end that the dup2 action
  // places on its standard input. Otherwise the helper would hold the write end itself and never
  // see the end of its input.
  if (::pipe2(toHelper, O_CLOEXEC) != 0) {
    error = std::string("cannot start ") + kProgramName + ": " + CUtil::ErrorText(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toHelper[0], STDIN_FILENO);
  pid_t pid = -1;
  std::fflush(stderr);
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(toHelper[0]);
  if (spawned != 0) {
    ::close(toHelper[1]);
    error = "cannot start " + program + ": " + CUtil::ErrorText(spawned);
    return false;
  }
  // A helper that stops early (an option it refuses) must not kill this
  // process with SIGPIPE: its exit status and message tell what happened.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  // The count is sent as a native int32 and then count doubles, in this machine's byte order, as
  // the helper's input layout requires.
  const int32_t count = job.m_count;
  WriteAll(toHelper[1], &count, sizeof count);
  WriteAll(toHelper[1], job.m_points, sizeof(double) * static_cast<size_t>(count));
  ::close(toHelper[1]);
  ::sigaction(SIGPIPE, &previous, nullptr);

  // Success needs a normal exit with status 0; on failure the helper has written its own message,
  // so error stays unset.
  const int status = WaitFor(pid);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
