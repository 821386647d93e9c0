/*
 * Gives each test a private directory made by mkdtemp under the system temporary directory, and
 * deletes it with all its contents when the object is destroyed. Path and the / operator build
 * paths inside it. Write creates parent directories before writing, and the static helpers read,
 * write and test files in binary mode. Copying is deleted, so exactly one object removes the
 * directory.
 */
#pragma once
// A fresh directory under the system's temporary directory for one test,
// removed with everything in it (also what a test left unreadable).
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "phono-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable buffer; on
    // failure m_path stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
  }
  ~TempDir() {
    if (m_path.empty()) return;
    std::error_code ec;
    // Owner permissions are added back first so remove_all can enter directories a test left
    // unreadable; errors land in ec instead of throwing from the destructor.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return m_path; }
  const std::string& Root() const { return m_path; }
  std::string Path(const std::string& name) const { return m_path + "/" + name; }
  std::string operator/(const std::string& name) const { return Path(name); }

  // Writes content to the relative path, creating its directories.
  std::string Write(const std::string& name, const std::string& content) const {
    const std::string full = Path(name);
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    WriteFile(full, content);
    return full;
  }

  static void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

 private:
  std::string m_path;
};
