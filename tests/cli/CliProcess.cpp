/*
 * Runs a program in a forked child whose stdout and stderr go to two unlinked temporary files,
 * with stdin on /dev/null and its environment and directory changed as asked. The parent polls for
 * the child's exit against a deadline and kills it if the deadline passes. Once the child is
 * reaped, it rewinds and reads both files into the result. ReadFileBytes and WriteFileBytes load
 * and store whole files in binary mode.
 */
#include "tests/cli/CliProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

// Reads from the descriptor's current offset until read returns 0 or an error, then closes it, so
// the caller must rewind first and must not use the descriptor afterwards.
std::string Drain(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return text;
}

}  // namespace

CCliRun RunCli(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& directory,
               double timeoutSeconds) {
  CCliRun run;
  char outName[] = "/tmp/phono_cli_out_XXXXXX";
  char errName[] = "/tmp/phono_cli_err_XXXXXX";
  // Both names are unlinked at once: the open descriptors keep the files alive, the child inherits
  // them through fork, and they vanish when the last descriptor closes, even after a timeout.
  const int outFd = ::mkstemp(outName);
  const int errFd = ::mkstemp(errName);
  ::unlink(outName);
  ::unlink(errName);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(outFd, STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
    // Stdin from /dev/null makes a program that reads input see end of file at once instead of
    // waiting.
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, STDIN_FILENO);
    // The changes apply only in the child, and execv hands this environment on to the program.
    for (const std::string& entry : env) {
      const size_t equal = entry.find('=');
      const std::string name = entry.substr(0, equal);
      // "LANG=" removes LANG, while "LANG=C" sets it to C.
      if (equal + 1 == entry.size()) {
        ::unsetenv(name.c_str());
      } else {
        ::setenv(name.c_str(), entry.c_str() + equal + 1, 1);
      }
    }
    // Exit code 126 means the directory could not be entered, 127 that execv failed; _exit skips
    // the forked copy's exit handlers.
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
      ::_exit(126);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) {
      args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      break;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (elapsed > timeoutSeconds) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      run.m_timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.m_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.m_status = !run.m_timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ::lseek(outFd, 0, SEEK_SET);
  ::lseek(errFd, 0, SEEK_SET);
  // Parent and child share each file's offset, which the child's writes moved to the end, so the
  // rewinds just above are needed before draining.
  run.m_stdout = Drain(outFd);
  run.m_stderr = Drain(errFd);
  return run;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}
