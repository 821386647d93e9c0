#include "wave/CWaveReadFile.h"

CWaveReadFile::CWaveReadFile(std::FILE* adopted)
{
    Adopt(adopted);
}

CWaveReadFile::~CWaveReadFile()
{
    Close();
}

bool CWaveReadFile::Open(const char* path)
{
    Close();
    if (path == nullptr)
        return false;
    Adopt(std::fopen(path, "rb"));
    return m_file != nullptr;
}

void CWaveReadFile::Adopt(std::FILE* file)
{
    m_file = file;
    m_position = 0;
    m_size = 0;
    if (m_file == nullptr)
        return;
    // A stream that cannot seek (a pipe) has no known size and gives nothing.
    if (::fseeko(m_file, 0, SEEK_END) == 0) {
        const off_t end = ::ftello(m_file);
        m_size = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
    ::fseeko(m_file, 0, SEEK_SET);
}

void CWaveReadFile::Close()
{
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
    m_position = 0;
    m_size = 0;
}

size_t CWaveReadFile::Read(void* destination, size_t n)
{
    if (m_file == nullptr || n == 0)
        return 0;
    const size_t got = std::fread(destination, 1, n, m_file);
    m_position += got;
    return got;
}

bool CWaveReadFile::SeekTo(uint64_t position)
{
    if (m_file == nullptr)
        return false;
    // Beyond the end nothing more can be read; keep the stream where it is.
    if (position > m_size)
        position = m_size;
    if (::fseeko(m_file, static_cast<off_t>(position), SEEK_SET) != 0)
        return false;
    m_position = position;
    return true;
}

bool CWaveReadFile::SkipChunk(uint64_t start, uint64_t size)
{
    if (!SeekTo(start + size))
        return false;
    if (size % 2 == 0 || Remaining() == 0)
        return true;
    uint8_t pad = 0xFF;
    if (!ReadExact(&pad, 1))
        return false;
    return pad == 0 || SeekTo(start + size);
}
