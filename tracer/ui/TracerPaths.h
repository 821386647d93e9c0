#pragma once
// Path rules the windows of Curvitrace apply to the files the user hands them.
#include <string>
#include <vector>

namespace TracerPaths {

// Longest dropped file name taken, in bytes.
inline constexpr std::size_t kDroppedNameMax = 518;

// The text after the last "." of path, in lower case; empty when there is none.
std::string LowerExtension(const std::string& path);

// The path itself when it names a directory, else its parent directory.
std::string FolderOf(const std::string& path);

// The chart name of a file: its name without directory and extension.
std::string ChartNameOf(const std::string& path);

// Whether path exists as a directory.
bool IsDirectory(const std::string& path);

// The first folder the desktop can supply of the user's pictures, the public
// documents and the shared application data; fallback when none exists.
std::string StandardFolder(const std::string& fallback);

// The executable directory when it or its sub-directories hold files with one of
// the extensions, else its parent when that does, else StandardFolder.
std::string FolderWithFiles(const std::string& exeDir, const std::vector<std::string>& extensions);

}  // namespace TracerPaths
