/*
 * Wraps a stdio stream with its own position and the size measured when the stream is adopted, so
 * Remaining() bounds every read by the bytes really present. Open, Adopt, Close and Release all
 * reset position and size. Read advances the position by what fread returned, and SeekTo clamps
 * any target to the size.
 */
#include "wave/CWaveReadFile.h"
#include "common/CUtil.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CWaveReadFile::CWaveReadFile(std::FILE* adopted) { Adopt(adopted); }

CWaveReadFile::~CWaveReadFile() { Close(); }

bool CWaveReadFile::Open(const char* path) {
  Close();
  m_openProblem.clear();
  if (path == nullptr) {
    m_openProblem = "no file name";
    return false;
  }
  // Opened without waiting: opening a FIFO would otherwise wait for a writer.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    m_openProblem = CUtil::ErrorText(errno);
    return false;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    // The stat record starts zeroed, so when fstat itself fails the message says it is not a
    // regular file.
    m_openProblem = S_ISDIR(status.st_mode) ? "it is a directory" : "it is not a regular file";
    ::close(fd);
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  // Blocking reads come back once the file is known to be regular; only the open itself had to
  // avoid waiting.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    m_openProblem = CUtil::ErrorText(errno);
    ::close(fd);
    return false;
  }
  Adopt(file);
  return true;
}

void CWaveReadFile::Adopt(std::FILE* file) {
  m_file = file;
  m_position = 0;
  m_size = 0;
  if (m_file == nullptr) return;
  // A stream that cannot seek (a pipe) has no known size and gives nothing.
  if (::fseeko(m_file, 0, SEEK_END) == 0) {
    const off_t end = ::ftello(m_file);
    m_size = end > 0 ? static_cast<uint64_t>(end) : 0;
  }
  ::fseeko(m_file, 0, SEEK_SET);
}

void CWaveReadFile::Close() {
  if (m_file != nullptr) std::fclose(m_file);
  m_file = nullptr;
  m_position = 0;
  m_size = 0;
}

std::FILE* CWaveReadFile::Release() {
  std::FILE* file = m_file;
  m_file = nullptr;
  m_position = 0;
  m_size = 0;
  return file;
}

size_t CWaveReadFile::Read(void* destination, size_t n) {
  if (m_file == nullptr || n == 0) return 0;
  const size_t got = std::fread(destination, 1, n, m_file);
  m_position += got;
  return got;
}

bool CWaveReadFile::SeekTo(uint64_t position) {
  if (m_file == nullptr) return false;
  // Beyond the end nothing more can be read; keep the stream where it is.
  if (position > m_size) position = m_size;
  if (::fseeko(m_file, static_cast<off_t>(position), SEEK_SET) != 0) return false;
  m_position = position;
  return true;
}

bool CWaveReadFile::SkipChunk(uint64_t start, uint64_t size) {
  if (!SeekTo(start + size)) return false;
  // After an odd size the next byte counts as padding only when it is zero; otherwise the stream
  // returns to start + size, where the next chunk's identifier begins.
  if (size % 2 == 0 || Remaining() == 0) return true;
  uint8_t pad = 0xFF;
  if (!ReadExact(&pad, 1)) return false;
  return pad == 0 || SeekTo(start + size);
}
