/*
 * Puts bytes into an anonymous memory-backed file from memfd_create and offers /proc/self/fd/N as
 * its name. Readers that open by path can read the bytes, and writers can write through that name.
 * Bytes reads the current contents with pread, so the shared file offset does not matter. The
 * descriptor is closed with the object.
 */
#include "analysis/project/MemoryFile.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MemoryFile::MemoryFile(const std::string& bytes) {
  m_fd = ::memfd_create("phonometrica-project", MFD_CLOEXEC);
  // On failure m_fd stays negative and m_path stays empty, so Valid is false.
  if (m_fd < 0) return;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
    // A write of 0 or an error drops the descriptor rather than keep partial bytes.
    if (n <= 0) {
      ::close(m_fd);
      m_fd = -1;
      return;
    }
    done += static_cast<size_t>(n);
  }
  m_path = "/proc/self/fd/" + std::to_string(m_fd);
}

MemoryFile::~MemoryFile() {
  if (m_fd >= 0) ::close(m_fd);
}

std::string MemoryFile::Bytes() const {
  struct stat st {};
  // Gives an empty string when not Valid or when fstat fails.
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return {};
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}
