/*
 * Loads a calibration file's bytes whole, cuts them at the first NUL, and drops each carriage
 * return that directly precedes a line feed.
 */
#include "tracer/CCalibrationText.h"

#include "common/CUtil.h"

#include <cstdio>
#include <cstring>
#include <memory>

bool CCalibrationText::Load(const char* path, std::string& text)
{
    text.clear();
    const int size = CUtil::FileSizeOf(path);
    // Zero-size files, and files the size query rejects, fail here, as do files over kMaxFileSize.
    if (size < 1 || size > kMaxFileSize)
        return false;
    std::unique_ptr<FILE, int (*)(FILE*)> file(CUtil::OpenChecked(path, "rb"), &std::fclose);
    if (!file)
        return false;
    std::string raw(static_cast<std::size_t>(size), '\0');
    const std::size_t got = std::fread(raw.data(), 1, raw.size(), file.get());
    if (got == 0)
        return false;
    // A NUL byte ends the text: nothing after it could be a line of the file.
    raw.resize(strnlen(raw.data(), got));
    text.reserve(raw.size());
    // A lone CR stays: "a\r\nb\r" becomes "a\nb\r".
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (raw[i] != '\r' || i + 1 >= raw.size() || raw[i + 1] != '\n')
            text.push_back(raw[i]);
    return true;
}
