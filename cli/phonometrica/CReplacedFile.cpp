/*
 * Writes to a private mkstemp file named after the target with a random suffix, and renames it
 * over the target only in Commit. The destructor closes a stream still open and removes a
 * temporary file never committed, so every early return or failure leaves the old target intact.
 */
#include "cli/phonometrica/CReplacedFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

CReplacedFile::CReplacedFile(const char* path) : m_path(path), m_temporary(m_path + ".XXXXXX") {
  std::vector<char> name(m_temporary.begin(), m_temporary.end());
  name.push_back('\0');
  // mkstemp needs a writable buffer and fills in the "XXXXXX" itself, so the name is copied out
  // and read back afterwards.
  const int descriptor = mkstemp(name.data());
  if (descriptor < 0) {
    m_temporary.clear();
    return;
  }
  m_temporary = name.data();
  // The temporary file is private; the finished one gets the usual mode.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);
  m_stream = fdopen(descriptor, "wb");
  if (m_stream == nullptr) {
    // The file already exists on disk, so m_temporary is kept and the destructor removes it.
    close(descriptor);
  }
}

CReplacedFile::~CReplacedFile() {
  if (m_stream != nullptr) {
    std::fclose(m_stream);
  }
  if (!m_temporary.empty()) {
    std::remove(m_temporary.c_str());
  }
}

bool CReplacedFile::Commit() {
  if (m_stream == nullptr) {
    return false;
  }
  const bool written = std::fflush(m_stream) == 0 && std::ferror(m_stream) == 0;
  const bool closed = std::fclose(m_stream) == 0;
  // Nulling the stream after fclose keeps the destructor from closing it a second time.
  m_stream = nullptr;
  // On a failed rename m_temporary is still set, so the destructor removes the leftover file.
  if (!written || !closed || std::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
    return false;
  }
  m_temporary.clear();
  return true;
}
