/*
 * Inspects paths with stat, lstat and access before a command uses them, creating nothing.
 * CheckOutput sorts an output into Replace, a sibling file renamed over the link-resolved target,
 * or Direct, written in place; a FIFO is probed by a non-blocking open whose descriptor waits in a
 * process-wide map keyed by device and inode until TakeHeldPipe hands it over. ReplaceReadOnly
 * sets atomics that later CheckOutput calls read.
 */
#include "common/picture/CFileKind.h"
#include "common/CUtil.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit

// The descriptor that found a FIFO's reader stays open until the writer takes
// it: closing it would hand a reader waiting on the pipe its end of file.
struct CHeldPipes {
  std::mutex m_lock;
  std::map<std::pair<dev_t, ino_t>, int> m_fds;
};
// A function-local static, built on its first use and shared by CheckOutput and TakeHeldPipe.
CHeldPipes& HeldPipes() {
  static CHeldPipes pipes;
  return pipes;
}

// Set once by a command before its work, read afterwards.
std::atomic<bool> g_replaceReadOnly{false};
std::atomic<const char*> g_replaceOption{nullptr};

// "a/b" gives "a", "/b" gives "/", a bare "b" gives ".".
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The absolute name of a file that may not exist: its directory made absolute.
std::string AbsoluteName(const std::string& path) {
  char buffer[PATH_MAX];
  const std::string dir = DirectoryOf(path);
  if (::realpath(dir.c_str(), buffer) == nullptr) return path;
  const std::string base = BaseOf(path);
  // buffer[1] is NUL only when realpath gave "/", which already ends in a slash.
  return std::string(buffer) + (buffer[1] == '\0' ? "" : "/") + base;
}

}  // namespace

const char* CFileKind::NotAFile(unsigned mode) {
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISFIFO(mode)) return "is a FIFO (named pipe), not a file";
  if (S_ISSOCK(mode)) return "is a socket, not a file";
  if (S_ISCHR(mode)) return "is a character device, not a file";
  if (S_ISBLK(mode)) return "is a block device, not a file";
  if (!S_ISREG(mode)) return "is not a regular file";
  return "";
}

bool CFileKind::ResolveLinks(const std::string& path, std::string& resolved, std::string& why) {
  resolved = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    // A failed lstat ends the walk as success, so a dangling link resolves to a target name that
    // does not exist yet.
    if (::lstat(resolved.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    char target[PATH_MAX];
    // readlink writes no terminating NUL, so one byte is kept for it.
    const ssize_t length = ::readlink(resolved.c_str(), target, sizeof target - 1);
    if (length < 0) {
      why = CUtil::ErrorText(errno);
      return false;
    }
    target[length] = '\0';
    // A relative target is taken from the directory holding the link, not the current directory.
    resolved = target[0] == '/' ? std::string(target) : DirectoryOf(resolved) + "/" + target;
  }
  why = CUtil::ErrorText(ELOOP);
  return false;
}

bool CFileKind::CheckInput(const std::string& path, std::string& why) {
  struct stat info {};
  if (path.empty()) {
    why = "no file name";
    return false;
  }
  if (::stat(path.c_str(), &info) != 0) {
    why = CUtil::ErrorText(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    why = NotAFile(info.st_mode);
    return false;
  }
  if (::access(path.c_str(), R_OK) != 0) {
    why = CUtil::ErrorText(errno);
    return false;
  }
  return true;
}

bool CFileKind::CheckOutput(const std::string& path, EOutput& kind, std::string& resolved, std::string& why) {
  kind = EOutput::Replace;
  resolved = path;
  if (path.empty()) {
    why = "no file name";
    return false;
  }
  if (path.back() == '/') {
    why = "names a directory, not a file";
    return false;
  }
  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  // ENOENT means a new file is to be created, which is allowed.
  if (!exists && errno != ENOENT) {
    why = CUtil::ErrorText(errno);
    return false;
  }
  // Checked before the FIFO case, so /dev/stdout on a pipe is written through its descriptor and
  // never opened here.
  if (exists && !S_ISDIR(info.st_mode) && IsOpenDescriptorName(path)) {
    kind = EOutput::Direct;  // written through the descriptor itself, whatever it is
    return true;
  }
  if (exists && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) {
    kind = EOutput::Direct;
    if (S_ISCHR(info.st_mode)) return true;
    const std::pair<dev_t, ino_t> key{info.st_dev, info.st_ino};
    CHeldPipes& held = HeldPipes();
    const std::lock_guard<std::mutex> guard(held.m_lock);
    // Already held from an earlier check of the same FIFO (CFilePlan::Check, then
    // CFileReplace::Open): no second descriptor is opened.
    if (held.m_fds.count(key) != 0) return true;
    // A pipe with no reader would block the open: refused at once instead.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      // A non-blocking write open fails with ENXIO when no process has the FIFO open for reading.
      why = errno == ENXIO ? kNoReader : CUtil::ErrorText(errno);
      return false;
    }
    held.m_fds[key] = fd;
    return true;
  }
  if (exists && !S_ISREG(info.st_mode)) {
    why = NotAFile(info.st_mode);
    return false;
  }
  // The directory and permission checks below apply to where the links lead, since the rename
  // replaces that name.
  if (!ResolveLinks(path, resolved, why)) return false;
  // The new file is made beside the target and renamed there.
  const std::string dir = DirectoryOf(resolved);
  struct stat dirInfo {};
  if (::stat(dir.c_str(), &dirInfo) != 0) {
    why = CUtil::ErrorText(errno);
    return false;
  }
  if (!S_ISDIR(dirInfo.st_mode)) {
    why = CUtil::ErrorText(ENOTDIR);
    return false;
  }
  // Write and search permission on the directory are needed to create the sibling file and rename
  // it.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    why = std::string("cannot create a file in ") + dir + ": " + CUtil::ErrorText(errno);
    return false;
  }
  // The rename would replace it, but the user was not allowed to change it.
  if (::access(resolved.c_str(), F_OK) == 0 && ::access(resolved.c_str(), W_OK) != 0 && errno == EACCES &&
      !g_replaceReadOnly.load()) {
    const char* option = g_replaceOption.load();
    why = std::string(CUtil::ErrorText(EACCES)) + ": the file is read-only to you" +
          (option != nullptr ? std::string(" (") + option + " replaces it)" : std::string());
    return false;
  }
  return true;
}

void CFileKind::ReplaceReadOnly(bool replace, const char* option) {
  g_replaceReadOnly.store(replace);
  // The pointer is kept, not the text, so option must stay valid for the rest of the process.
  g_replaceOption.store(option);
}

int CFileKind::TakeHeldPipe(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode)) return -1;
  CHeldPipes& held = HeldPipes();
  const std::lock_guard<std::mutex> guard(held.m_lock);
  const auto found = held.m_fds.find({info.st_dev, info.st_ino});
  if (found == held.m_fds.end()) return -1;
  const int fd = found->second;
  // Erased under the lock, so the descriptor goes to one caller only; a later call returns -1, and
  // closing it is the caller's.
  held.m_fds.erase(found);
  return fd;
}

bool CFileKind::IsOpenDescriptorName(const std::string& path) {
  static const char* const kPrefixes[] = {"/dev/std", "/dev/fd/", "/proc/self/fd/"};
  for (const char* prefix : kPrefixes)
    if (path.rfind(prefix, 0) == 0) return true;
  return false;
}

bool CFileKind::SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  const bool firstExists = ::stat(a.c_str(), &first) == 0;
  const bool secondExists = ::stat(b.c_str(), &second) == 0;
  if (firstExists && secondExists) return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  if (firstExists != secondExists) return false;
  std::string why;
  std::string resolvedA;
  std::string resolvedB;
  // Failures are ignored: resolved then holds the last name reached.
  ResolveLinks(a, resolvedA, why);
  ResolveLinks(b, resolvedB, why);
  return AbsoluteName(resolvedA) == AbsoluteName(resolvedB);
}
