/*
 * Loads and saves a MeasurementProject as a tar archive. Save asks ProjectIndex for the entries,
 * then lets CFileReplace write them through ProjectArchive, stamped with the current time. Load
 * reads the file whole through ReadWhole and hands the bytes to Parse. Parse decodes the archive
 * first and then the index, and puts the file's name before any reason for refusal.
 */
#include "analysis/project/MeasurementProject.h"

#include "analysis/project/ProjectArchive.h"
#include "analysis/project/ProjectIndex.h"
#include "common/picture/CFileReplace.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The whole of a regular file, opened so that a FIFO never blocks.
bool ReadWhole(const std::string& path, std::string& bytes, std::string& why) {
  // O_NONBLOCK keeps open from waiting on a FIFO, which fstat then refuses as not regular.
  // O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool read = ::fstat(fd, &st) == 0;
  if (!read) {
    why = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    why = "it is a folder, not a project file";
    read = false;
  } else if (!S_ISREG(st.st_mode)) {
    why = "it is not a regular file";
    read = false;
  } else if (static_cast<size_t>(st.st_size) > MeasurementProject::kMaxBytes) {
    why = "it is larger than any project (over 1 GiB)";
    read = false;
  }
  if (read) {
    bytes.assign(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      // EINTR is retried; end of file or an error stops the loop, and resize keeps only the bytes
      // read, so a shorter read reaches the archive check as a shorter file.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    bytes.resize(done);
  }
  ::close(fd);
  return read;
}

}  // namespace

const ProjectMeasurement* MeasurementProject::Find(const std::string& name) const {
  for (const ProjectMeasurement& m : m_measurements) {
    // An exact comparison, and the first match wins.
    if (m.m_name == name) return &m;
  }
  return nullptr;
}

bool MeasurementProject::Save(const std::string& path, std::string& error) const {
  const std::vector<ProjectArchive::Entry> entries = ProjectIndex::Entries(*this);
  // Every entry gets this time as its modification time; ProjectArchive clamps a negative value to
  // 0.
  const long long now = static_cast<long long>(std::time(nullptr));
  return CFileReplace::Write(
      path, CFileReplace::EDash::File, [&](FILE* f) { return ProjectArchive::Write(f, entries, now); }, error);
}

bool MeasurementProject::Load(const std::string& path, std::string& error) {
  std::string bytes, why;
  if (!ReadWhole(path, bytes, why)) {
    error = "cannot open " + path + ": " + why;
    return false;
  }
  return Parse(bytes, path, error);
}

bool MeasurementProject::Parse(const std::string& bytes, const std::string& name, std::string& error) {
  std::vector<ProjectArchive::Entry> entries;
  std::string why;
  // Short-circuit: the index is read only from a well-formed archive, and both steps report into
  // the same why.
  if (!ProjectArchive::Read(bytes, entries, why) || !ProjectIndex::Read(entries, *this, why)) {
    error = name + " is refused: " + why;
    return false;
  }
  return true;
}
