#include "wave/LoadWavSamples.h"

#include <climits>
#include <new>

#include "wave/CWaveReadFile.h"
#include "wave/WaveBytes.h"

using namespace WaveBytes;

namespace {

constexpr size_t kRiffHeaderSize = 12;
constexpr size_t kFormatHeadSize = 24;
constexpr size_t kChunkHeaderSize = 8;
constexpr uint16_t kPcm = 1;
constexpr size_t kMinDataBytes = 4;

// Appends a data chunk's bytes as far as the file really holds them.
bool AppendData(CWaveReadFile& file, uint64_t size, std::vector<uint8_t>& bytes)
{
    const uint64_t present = size < file.Remaining() ? size : file.Remaining();
    const size_t old = bytes.size();
    try {
        bytes.resize(old + present);
    } catch (const std::bad_alloc&) {
        return false;
    }
    bytes.resize(old + file.Read(bytes.data() + old, present));
    return true;
}

bool ReadAll(CWaveReadFile& file, std::vector<uint8_t>& bytes, CWavSamples& out)
{
    uint8_t head[kRiffHeaderSize];
    if (!file.ReadExact(head, sizeof head) || !SameId(head + 8, "WAVE"))
        return false;
    const uint32_t riffSize = ReadLe32(head + 4);
    uint8_t format[kFormatHeadSize];
    if (!file.ReadExact(format, sizeof format) || !SameId(format, "fmt ") || ReadLe16(format + 8) != kPcm)
        return false;
    out.channels = ReadLe16(format + 10);
    out.rate = int32_t(ReadLe32(format + 12));
    out.bits = ReadLe16(format + 22);

    bool found = false;
    uint8_t header[kChunkHeaderSize];
    while (file.ReadExact(header, sizeof header) && file.Position() < riffSize) {
        const uint64_t size = ReadLe32(header + 4);
        const uint64_t next = file.Position() + size;
        if (SameId(header, "data")) {
            if (!AppendData(file, size, bytes))
                return false;
            found = true;
        }
        if (!file.SeekTo(next))
            break;
    }
    return found;
}

} // namespace

bool LoadWavSamples(std::FILE* stream, CWavSamples& out)
{
    out = CWavSamples{};
    if (stream == nullptr)
        return false;
    CWaveReadFile file(stream);
    std::vector<uint8_t> bytes;
    CWavSamples read;
    const bool found = ReadAll(file, bytes, read);
    file.Close();
    if (!found || bytes.size() <= kMinDataBytes || read.channels <= 0)
        return false;
    const uint64_t count = bytes.size() / (2 * uint64_t(read.channels));
    if (count > uint64_t(INT32_MAX))
        return false;
    const size_t values = size_t(count) * size_t(read.channels);
    read.length = values + CWavSamples::kSpareSamples;
    read.samples.reset(new (std::nothrow) int16_t[read.length]());
    if (!read.samples)
        return false;
    for (size_t i = 0; i < values; ++i)
        read.samples[i] = int16_t(ReadLe16(bytes.data() + 2 * i));
    read.found = true;
    read.count = int32_t(count);
    out = std::move(read);
    return true;
}
