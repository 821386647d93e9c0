/*
 * Settles the base directory once at construction: InstallDataDir, else a writable executable
 * directory, else the user data home. Every later lookup builds on that base. Resolve prefers the
 * user's stored or default folder when it holds matching files and otherwise falls back to example
 * folders beside the executable. The help file is sought in three fixed places in order.
 */
#include "common/CDataDirectories.h"
#include "common/CPreferenceStore.h"
#include "common/CUtil.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kInstallDataDir = "InstallDataDir";
constexpr const char* kUserDataName = "Phonometrica";  // shared by both programs
constexpr const char* kInstalledShare = "/../share/phonometrica/";
constexpr const char* kParentDir = "/../";
constexpr const char* kDocDir = "Doc/";
constexpr size_t kFullPathMax = 260;

// XDG_DATA_HOME counts only when it is absolute. When neither it nor HOME gives a path, the result
// is empty and ChooseBase falls back to the executable directory.
std::string UserDataHome() {
  const char* xdg = getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share";
  return {};
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

int32_t CountFiles(const std::string& dir, const std::vector<std::string>& extensions) {
  std::vector<std::string> list;
  // FindFiles descends into subfolders, so a matching file anywhere below dir counts.
  CUtil::FindFiles(dir.c_str(), list, extensions);
  return static_cast<int32_t>(list.size());
}

// The full form of path, ".." steps resolved without following links; path
// itself when that fails or is too long.
std::string FullPath(const std::string& path) {
  std::error_code ec;
  // For example, "/opt/p/bin/../Wav/" becomes "/opt/p/Wav". Trailing slashes are dropped except
  // for a lone "/", and a result over 260 bytes gives back the input unchanged.
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  if (ec) return path;
  std::string text = full.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/')
    text.pop_back();
  return text.size() <= kFullPathMax ? text : path;
}

}  // namespace

const CDataDirectories::Directory CDataDirectories::kCalibFiles{"CalibFiles", {".txt", ".frd"}};
const CDataDirectories::Directory CDataDirectories::kWav{"Wav", {".wav"}};
const CDataDirectories::Directory CDataDirectories::kCurves{"Curves", {".png", ".bmp"}};
const CDataDirectories::Directory CDataDirectories::kGraphics{"Graphics", {".png", ".jpg", ".bmp"}};

CDataDirectories::CDataDirectories(CPreferenceStore& prefs, const char* exeDir)
    : m_prefs(prefs), m_exeDir(exeDir != nullptr ? exeDir : "") {
  char text[CUtil::kPathSize] = {};
  m_prefs.GetString(text, kInstallDataDir, "");
  m_installDataDir = text;
  m_baseDir = ChooseBase(m_installDataDir, m_exeDir);
}

std::string CDataDirectories::ChooseBase(const std::string& installDataDir, const std::string& exeDir) {
  if (!installDataDir.empty()) return installDataDir;
  // The executable directory is taken only when the process can write to it.
  if (!exeDir.empty() && access(exeDir.c_str(), W_OK) == 0) return exeDir;
  const std::string userData = UserDataHome();
  // With no user data home, the executable directory is used even though it is not writable.
  return userData.empty() ? exeDir : userData + "/" + kUserDataName;
}

std::string CDataDirectories::Resolve(const Directory& dir) {
  const std::string own = UserDirectory(dir);
  // The user's own folder wins as soon as it holds one file with a listed extension.
  if (CountFiles(own, dir.extensions) > 0) return own;
  const std::vector<std::string> examples = ExampleDirectories(dir, own);
  return examples.empty() ? own : examples.front();
}

std::string CDataDirectories::UserDirectory(const Directory& dir) {
  char text[CUtil::kPathSize] = {};
  m_prefs.GetString(text, dir.name, "");
  std::string d = text;
  if (d.empty()) {
    char defaultDir[CUtil::kFormatSize];
    // For example, the base "/home/u/.local/share/Phonometrica" and the name "Wav" give
    // ".../Phonometrica/Wav". That value is stored, so later runs read it back as the user's
    // setting.
    CUtil::FormatText(defaultDir, "%s/%s", m_baseDir.c_str(), dir.name);
    CUtil::CopyText(text, defaultDir);
    d = text;
    m_prefs.SetString(text, dir.name);
  }
  // In the user's data directory (the program's own is not writable) the folders are made
  // at once, so the first file dialogs open in them.
  if (m_installDataDir.empty() && m_baseDir != m_exeDir && d == m_baseDir + "/" + dir.name && !IsDirectory(d)) {
    std::error_code ec;
    std::filesystem::create_directories(d, ec);
  }
  return FullPath(d);
}

std::vector<std::string> CDataDirectories::ExampleDirectories(const Directory& dir, const std::string& userDir) const {
  std::vector<std::string> found;
  // The parent of the executable directory is tried first, so its example folder comes before the
  // installed share one.
  for (const char* beside : {kParentDir, kInstalledShare}) {
    const std::string candidate = FullPath(m_exeDir + beside + dir.name);
    // The user's folder is never offered as an example. The duplicate check matters because both
    // candidates can normalise to the same path.
    if (candidate == userDir || !IsDirectory(candidate) || CountFiles(candidate, dir.extensions) == 0) continue;
    if (std::find(found.begin(), found.end(), candidate) == found.end()) found.push_back(candidate);
  }
  return found;
}

std::vector<std::string> CDataDirectories::HelpFileCandidates(const char* exeDir, const char* fileName) {
  const std::string dir = exeDir != nullptr ? exeDir : "";
  const std::string name = fileName != nullptr ? fileName : "";
  // The order is significant: FindHelpFile returns the first entry that names a non-empty regular
  // file.
  return {dir + "/" + name, dir + kParentDir + kDocDir + name, dir + kInstalledShare + kDocDir + name};
}

std::string CDataDirectories::FindHelpFile(const char* exeDir, const char* fileName) {
  for (const std::string& candidate : HelpFileCandidates(exeDir, fileName)) {
    // FileSizeOf gives 0 for a missing, non-regular or empty file, so such a candidate is passed
    // over.
    if (CUtil::FileSizeOf(candidate.c_str()) > 0) return candidate;
  }
  return {};
}
