#include "common/picture/CFileReplace.h"
#include "common/CUtil.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as for any new file
constexpr int kNameTries = 100;

// The target's name with `suffix`, its own part cut so that the whole stays
// within the longest name a directory entry may have (a target of 250 bytes
// is a valid name; with the suffix it would not be).
std::string SiblingName(const std::string& target, const char* suffix) {
  const std::size_t slash = target.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t room = NAME_MAX - std::strlen(suffix);
  const std::size_t kept = std::min(target.size() - nameStart, room);
  return target.substr(0, nameStart + kept) + suffix;
}

// A new, uniquely named file beside the target, made with the usual mode (the
// umask applies at creation, so nothing process-wide is changed for it).
int CreateSibling(const std::string& target, std::string& name) {
  static std::atomic<unsigned> serial{0};
  static const unsigned salt = std::random_device{}();
  for (int i = 0; i < kNameTries; ++i) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%d.%x%x", static_cast<int>(::getpid()), salt, serial.fetch_add(1));
    name = SiblingName(target, suffix);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kNewFileMode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// A replaced file's permission bits and owner go to the new one.
void TakeOverMode(const std::string& target, int fd) {
  struct stat old {};
  if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    // Only root may give a file away; an ordinary user's new file is theirs.
  }
  ::fchmod(fd, old.st_mode & 07777);
}

// The descriptor a /dev/stdout, /dev/fd/N or /proc/self/fd/N name stands for; -1 for others.
int DescriptorNumber(const std::string& path) {
  static const struct {
    const char* name;
    int fd;
  } kStandard[] = {{"/dev/stdin", 0}, {"/dev/stdout", 1}, {"/dev/stderr", 2}};
  for (const auto& standard : kStandard)
    if (path == standard.name) return standard.fd;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::size_t length = std::strlen(prefix);
    if (path.compare(0, length, prefix) == 0 && path.size() > length &&
        path.find_first_not_of("0123456789", length) == std::string::npos)
      return std::atoi(path.c_str() + length);
  }
  return -1;
}

}  // namespace

CFileReplace::CFileReplace(std::string path, EDash dash) : m_path(std::move(path)), m_dash(dash) {}

CFileReplace::~CFileReplace() {
  if (m_stream != nullptr && m_stream != stdout) std::fclose(m_stream);
  if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
}

std::string CFileReplace::Subject() const {
  return m_dash == EDash::StandardOutput && m_path == kStandardOutput ? "standard output" : m_path;
}

bool CFileReplace::Fail(const std::string& why) {
  m_error = "cannot write " + Subject() + ": " + why;
  return false;
}

bool CFileReplace::FailErrno() { return Fail(CUtil::ErrorText(errno)); }

bool CFileReplace::Open() {
  if (m_dash == EDash::StandardOutput && m_path == kStandardOutput) {
    m_stream = stdout;
    return true;
  }
  std::string why;
  if (!CFileKind::CheckOutput(m_path, m_kind, m_target, why)) return Fail(why);
  if (m_kind == CFileKind::EOutput::Direct) {
    // /dev/stdout and the like: the descriptor the shell opened, with its offset
    // and append mode (a new open would write "--csv /dev/stdout >> log" from 0).
    const int held = DescriptorNumber(m_path);
    int fd = held >= 0 ? ::fcntl(held, F_DUPFD_CLOEXEC, 0) : CFileKind::TakeHeldPipe(m_path);
    // Never blocks: a FIFO without a reader fails with ENXIO instead.
    if (held < 0 && fd < 0) fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENXIO ? Fail(CFileKind::kNoReader) : FailErrno();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_stream = ::fdopen(fd, "wb");
    if (m_stream == nullptr) {
      ::close(fd);
      return FailErrno();
    }
    return true;
  }
  std::string name;
  const int fd = CreateSibling(m_target, name);
  if (fd < 0) return FailErrno();
  m_temporary = name;
  TakeOverMode(m_target, fd);
  m_stream = ::fdopen(fd, "wb");
  if (m_stream == nullptr) {
    ::close(fd);
    return FailErrno();
  }
  return true;
}

std::string CFileReplace::ReleaseToName() {
  if (m_stream != nullptr && m_stream != stdout) std::fclose(m_stream);
  m_stream = nullptr;
  m_released = true;
  return m_kind == CFileKind::EOutput::Direct ? m_path : m_temporary;
}

bool CFileReplace::Commit() {
  if (m_stream == nullptr && !m_released) return m_error.empty() ? Fail("not open") : false;
  if (m_stream != nullptr) {
    FILE* stream = std::exchange(m_stream, nullptr);
    bool ok = std::fflush(stream) == 0 && std::ferror(stream) == 0;
    const int saved = errno;
    if (m_kind == CFileKind::EOutput::Replace && stream != stdout) ok = ok && ::fsync(::fileno(stream)) == 0;
    const bool closed = stream == stdout || std::fclose(stream) == 0;
    if (!ok || !closed) {
      errno = ok ? errno : saved;
      return FailErrno();
    }
  }
  if (m_temporary.empty()) return true;
  if (m_released) {
    struct stat written {};
    if (::stat(m_temporary.c_str(), &written) != 0 || written.st_size == 0) return Fail("nothing was written");
  }
  if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) return FailErrno();
  m_temporary.clear();
  return true;
}

bool CFileReplace::Write(const std::string& path, const void* data, std::size_t size, std::string& error) {
  if (data == nullptr && size != 0) {
    error = "cannot write " + path + ": nothing to write";
    return false;
  }
  return Write(
      path, EDash::File, [&](FILE* stream) { return size == 0 || std::fwrite(data, 1, size, stream) == size; }, error);
}

bool CFileReplace::Write(const std::string& path, EDash dash, const std::function<bool(FILE*)>& writer,
                         std::string& error) {
  CFileReplace file(path, dash);
  if (!file.Open()) {
    error = file.Error();
    return false;
  }
  errno = 0;
  if (!writer(file.Stream())) {
    // The reason of the write that failed ("No space left on device"), when it left one.
    const int saved = errno;
    file.Fail(saved != 0 ? CUtil::ErrorText(saved) : "the data could not be written");
    error = file.Error();
    return false;
  }
  const bool ok = file.Commit();
  if (!ok) error = file.Error();
  return ok;
}

bool CFileReplace::Write(const std::string& path, const void* data, std::size_t size) {
  std::string error;
  return Write(path, data, size, error);
}
