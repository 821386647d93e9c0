/*
 * Snapshots the window's preferences store when constructed and restores it when destroyed. The
 * constructor records whether the file and its two parent folders existed and copies the file's
 * bytes. The destructor then either writes those bytes back, when the file has changed, or removes
 * a file and folders that did not exist before. StorePath repeats the lookup CPreferencesFile
 * uses.
 */
#include "cli/phonometrica/CPreferencesSnapshot.h"

#include "common/picture/CFileKind.h"
#include "common/picture/CFileReplace.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {
constexpr const char* kStoreName = "/QZ/Phonometrica.conf";

// Cuts at the last '/': "/h/.config/QZ/Phonometrica.conf" gives "/h/.config/QZ", and applying it
// twice gives "/h/.config".
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }
}  // namespace

std::string CPreferencesSnapshot::StorePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') {
    return std::string(config) + kStoreName;
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config" + kStoreName;
}

// The folder checks run before anything can create those folders, so the destructor knows which
// ones it may remove.
CPreferencesSnapshot::CPreferencesSnapshot() : m_path(StorePath()) {
  struct stat info {};
  m_folderExisted = ::stat(FolderOf(m_path).c_str(), &info) == 0;
  m_baseExisted = ::stat(FolderOf(FolderOf(m_path)).c_str(), &info) == 0;
  // A store there but not readable is left alone: never removed as if absent.
  m_existed = ::lstat(m_path.c_str(), &info) == 0;
  std::string why;
  // m_content is filled only when the file could be read; for an unreadable one it stays empty.
  m_readable = m_existed && CFileKind::CheckInput(m_path, why);
  if (m_readable) {
    std::ifstream in(m_path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    m_content = content.str();
  }
}

CPreferencesSnapshot::~CPreferencesSnapshot() {
  if (m_existed) {
    // An unreadable store has no snapshot to restore, so it is left as it is.
    if (!m_readable) return;
    std::ifstream in(m_path, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file is rewritten only when its bytes differ, so an unchanged store is not touched.
    if (now != m_content) {
      CFileReplace::Write(m_path, m_content.data(), m_content.size());
    }
    return;
  }
  ::unlink(m_path.c_str());
  // Folders made for the store go again (rmdir leaves one that holds anything).
  if (!m_folderExisted) {
    ::rmdir(FolderOf(m_path).c_str());
  }
  if (!m_baseExisted) {
    ::rmdir(FolderOf(FolderOf(m_path)).c_str());
  }
}
