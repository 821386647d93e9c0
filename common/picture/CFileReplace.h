#pragma once

#include <cstddef>
#include <string>

// Writes a whole file so that a failure never costs the previous file of that name:
// the bytes go to a new file in the same directory, which is renamed over the target
// only when everything was written.
class CFileReplace
{
public:
    static bool Write(const std::string& path, const void* data, std::size_t size);
};
