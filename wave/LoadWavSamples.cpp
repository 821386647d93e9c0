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

bool ReadAll(CWaveReadFile& file, std::vector<uint8_t>& bytes, int32_t& channels, int32_t& rate)
{
    uint8_t head[kRiffHeaderSize];
    if (!file.ReadExact(head, sizeof head) || !SameId(head + 8, "WAVE"))
        return false;
    const uint32_t riffSize = ReadLe32(head + 4);
    uint8_t format[kFormatHeadSize];
    if (!file.ReadExact(format, sizeof format) || !SameId(format, "fmt ") || ReadLe16(format + 8) != kPcm)
        return false;
    channels = ReadLe16(format + 10);
    rate = int32_t(ReadLe32(format + 12));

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
    int32_t channels = 0;
    int32_t rate = 0;
    const bool found = ReadAll(file, bytes, channels, rate);
    file.Close();
    if (!found || bytes.size() <= kMinDataBytes || channels <= 0)
        return false;
    const uint64_t count = bytes.size() / (2 * uint64_t(channels));
    if (count > uint64_t(INT32_MAX))
        return false;
    const size_t values = size_t(count) * size_t(channels);
    try {
        out.samples.assign(values + CWavSamples::kSpareSamples, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (size_t i = 0; i < values; ++i)
        out.samples[i] = int16_t(ReadLe16(bytes.data() + 2 * i));
    out.found = true;
    out.count = int32_t(count);
    out.channels = channels;
    out.rate = rate;
    return true;
}
