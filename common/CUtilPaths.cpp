// Path parts, file sizes, the recursive file search and the file-name check.
#include "common/CUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

constexpr int32_t kExePathRead = 262;  // bytes of the program path looked at
constexpr int32_t kExeDirMax = 258;    // bytes of the directory kept
constexpr int32_t kTitleCutLimit = 7;  // FileTitle cuts at a '.' only this close to the start

// Copies at most limit bytes of source into buffer (size limit + 1) and terminates it.
void CopyBounded(char* buffer, const char* source, int32_t limit) {
  buffer[0] = '\0';
  if (source == nullptr) return;
  const int32_t n =
      CUtil::Utf8FitLength(source, static_cast<int32_t>(strnlen(source, static_cast<size_t>(limit) + 1)), limit);
  memcpy(buffer, source, static_cast<size_t>(n));
  buffer[n] = '\0';
}

// The name part of a path: the text after its last '/'.
const char* NamePart(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

bool IsDirectoryPath(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRealDirectory(const std::string& path) {
  // Symbolic links to directories are not followed: a link loop would never end.
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HasExtension(const char* name, const std::vector<std::string>& extensions) {
  const char* dot = strrchr(name, '.');
  if (dot == nullptr) return false;
  for (const std::string& extension : extensions) {
    if (CUtil::CompareNoCase(dot, extension.c_str()) == 0) return true;
  }
  return false;
}

bool Contains(const std::vector<std::string>& list, const std::string& path) {
  for (const std::string& entry : list) {
    if (entry == path) return true;
  }
  return false;
}

}  // namespace

int32_t CUtil::GetExeDirectory(char* destination, int32_t capacity) {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0 || destination == nullptr || capacity <= 0) return 0;
  path[n < kExePathRead ? n : kExePathRead] = '\0';
  char* slash = strrchr(path, '/');
  if (slash != nullptr) *slash = '\0';
  CopyBounded(destination, path, capacity - 1 < kExeDirMax ? capacity - 1 : kExeDirMax);
  return static_cast<int32_t>(n);
}

const char* CUtil::FileTitle(const char* path) {
  thread_local char buffer[kShortPathSize];
  CopyBounded(buffer, path, kShortPathSize - 1);
  const char* dot = strrchr(buffer, '.');
  if (dot != nullptr) {
    int32_t q = static_cast<int32_t>(dot - buffer);
    if (q > 0 && buffer[q - 1] == 'C') q -= 2;
    if (q < 0) q = 0;
    if (q < kTitleCutLimit) buffer[q] = '\0';
  }
  return NamePart(buffer);
}

const char* CUtil::StripExtension(const char* path) {
  thread_local char buffer[kShortPathSize];
  CopyBounded(buffer, path, kShortPathSize - 1);
  // Only a dot in the name part starts an extension: "/a.b/c" has none.
  char* dot = strrchr(buffer, '.');
  if (dot != nullptr && dot > strrchr(buffer, '/') && PrintableLength(dot + 1) > 0) *dot = '\0';
  return buffer;
}

const char* CUtil::DirectoryOf(const char* path) {
  thread_local char buffer[kPathSize];
  CopyBounded(buffer, path, kPathSize - 1);
  char* slash = strrchr(buffer, '/');
  if (slash != nullptr)
    *slash = '\0';
  else
    buffer[0] = '\0';
  return buffer;
}

std::string CUtil::FileStem(const char* path) {
  if (path == nullptr) return {};
  std::string name = NamePart(path);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

int32_t CUtil::FileSizeOf(const char* path) {
  if (path == nullptr) return 0;
  // O_NONBLOCK: a FIFO under this name must not stop the program in open().
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat st {};
  const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  if (!ok) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(st.st_size)));
}

int32_t CUtil::FindFiles(const char* directory, std::vector<std::string>& list,
                         const std::vector<std::string>& extensions) {
  if (extensions.empty() || directory == nullptr) return 0;
  // Not readdir: its entry is shared by every thread that reads the same folder stream.
  std::error_code error;
  std::filesystem::directory_iterator entry(directory, error);
  if (error) return 0;
  std::string prefix = directory;
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  int32_t count = 0;
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    const std::string full = prefix + name;
    if (IsRealDirectory(full)) {
      FindFiles(full.c_str(), list, extensions);
    } else if (!IsDirectoryPath(full) && !Contains(list, full) && HasExtension(name.c_str(), extensions)) {
      list.push_back(full);
      ++count;
    }
  }
  return count;
}

int32_t CUtil::CleanFileName(char* destination, int32_t capacity, const char* source) {
  if (destination == nullptr || source == nullptr || capacity <= 0) return -1;
  const int32_t limit = capacity - 1 < kCleanNameSize - 1 ? capacity - 1 : kCleanNameSize - 1;
  const int32_t length =
      Utf8FitLength(source, static_cast<int32_t>(strnlen(source, static_cast<size_t>(limit) + 1)), limit);
  int32_t replaced = 0;
  int32_t i = 0;
  for (; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(source[i]);
    char out = static_cast<char>(c);
    if (c < 0x20)
      out = '_';
    else if (c == '"' || c == '<' || c == '>')
      out = '\'';
    else if (c == '*' || c == '?')
      out = ' ';
    else if (c == ':' && source[i + 1] != '/')
      out = ';';
    else if (c == '|')
      out = ',';
    if (out != static_cast<char>(c)) ++replaced;
    destination[i] = out;
  }
  destination[i] = '\0';
  return replaced;
}

FILE* CUtil::OpenChecked(const char* path, const char* mode) {
  // Any byte but '/' and NUL is valid in a Linux file name ("mic?.txt", "mic:A.txt").
  if (path == nullptr || mode == nullptr) return nullptr;
  return fopen(path, mode);
}
