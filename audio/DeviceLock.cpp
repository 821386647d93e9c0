#include "audio/DeviceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
constexpr size_t kNameChars = 48;     // of the device name kept readable in the file name
constexpr size_t kHolderBytes = 512;  // more than a process id, a program and a device name
constexpr int kHolderReadTries = 5;   // the holder may be writing its name just now
constexpr auto kHolderReadPause = std::chrono::milliseconds(10);
constexpr uint64_t kFnvOffset = 1469598103934665603ULL;
constexpr uint64_t kFnvPrime = 1099511628211ULL;

std::string Reason(int error) { return std::strerror(error); }

// A folder this user alone may write, or false with `error`.
bool UsableFolder(const std::string& path, std::string& error) {
  if (::mkdir(path.c_str(), kFolderMode) != 0 && errno != EEXIST) {
    error = "cannot make the lock folder " + path + ": " + Reason(errno);
    return false;
  }
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    error = "cannot use the lock folder " + path + ": " + Reason(errno);
    return false;
  }
  if (!S_ISDIR(status.st_mode) || status.st_uid != ::getuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    error = "cannot use the lock folder " + path + ": it is not a folder of this user's alone";
    return false;
  }
  return true;
}

// A name that stays one line in the lock file.
std::string OneLine(const std::string& text) {
  std::string line = text;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

// "another measurement (PID 1234, Phonometrica) is using DEVICE", from what
// the holder wrote into the file.
std::string HolderText(int fd, const std::string& device) {
  char text[kHolderBytes] = {};
  for (int attempt = 0; attempt < kHolderReadTries; ++attempt) {
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    text[got > 0 ? got : 0] = '\0';
    long pid = 0;
    char program[kHolderBytes] = {};
    if (std::sscanf(text, "%ld\n%511[^\n]", &pid, program) == 2 && pid > 0) {
      return "another measurement (PID " + std::to_string(pid) + ", " + program + ") is using " + device;
    }
    std::this_thread::sleep_for(kHolderReadPause);
  }
  return "another measurement is using " + device;
}

}  // namespace

DeviceLock::DeviceLock(std::string program) : m_program(std::move(program)) {}

DeviceLock::~DeviceLock() { Release(); }

std::string DeviceLock::Folder(std::string& error) {
  // A runtime folder that is gone (a login's, left in the environment) is none.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat status {};
  const bool inRuntime =
      runtime != nullptr && runtime[0] == '/' && ::stat(runtime, &status) == 0 && S_ISDIR(status.st_mode);
  const std::string path =
      inRuntime ? std::string(runtime) + "/phonometrica" : "/tmp/phonometrica-" + std::to_string(::getuid());
  return UsableFolder(path, error) ? path : std::string();
}

std::string DeviceLock::FileOf(const std::string& folder, EKind kind, const std::string& device,
                               const std::string& scope) {
  // Readable for whoever looks into the folder; the hash keeps apart names
  // that read the same once cut and tidied.
  std::string name = kind == EKind::Output ? "output-" : "input-";
  uint64_t hash = kFnvOffset;
  for (const char c : scope + '\n' + device) {
    hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
  }
  for (const char c : device) {
    if (name.size() < kNameChars) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      name += plain ? c : '_';
    }
  }
  char tail[24];
  std::snprintf(tail, sizeof tail, "-%016llx.lock", static_cast<unsigned long long>(hash));
  return folder + "/" + name + tail;
}

DeviceLock::EClaim DeviceLock::Take(EKind kind, const std::string& device, std::string& refusal,
                                    const std::string& scope) {
  std::string error;
  const std::string folder = Folder(error);
  if (folder.empty()) {
    refusal = error;
    return EClaim::Unusable;
  }
  const std::string path = FileOf(folder, kind, device, scope);
  // Never through a link, never waiting on a FIFO.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, kFileMode);
  if (fd < 0) {
    refusal = "cannot use the lock file " + path + ": " + Reason(errno);
    return EClaim::Unusable;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    refusal = "cannot use the lock file " + path + ": it is not a regular file";
    return EClaim::Unusable;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int why = errno;
    refusal = why == EWOULDBLOCK ? HolderText(fd, device) : "cannot lock " + path + ": " + Reason(why);
    ::close(fd);
    return why == EWOULDBLOCK ? EClaim::Busy : EClaim::Unusable;
  }
  // Whoever held it before is gone: its name is replaced by ours.
  const std::string holder = std::to_string(::getpid()) + "\n" + OneLine(m_program) + "\n" + OneLine(device) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, holder.data(), holder.size(), 0) != static_cast<ssize_t>(holder.size())) {
    refusal = "cannot write the lock file " + path + ": " + Reason(errno);
    ::close(fd);
    return EClaim::Unusable;
  }
  m_files.push_back(fd);
  return EClaim::Taken;
}

void DeviceLock::Release() {
  // Closing the descriptor frees its flock. The file stays: removing it could
  // free it under a process that has just opened it.
  for (const int fd : m_files) {
    ::close(fd);
  }
  m_files.clear();
}
