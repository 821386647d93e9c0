#include "wave/LoadWavSamples.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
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

// The data bytes, read straight into the memory that becomes the samples: no
// zero-filled staging copy, so a recording's pages are touched once.
struct CDataBytes {
    CBulkArray<int16_t> buffer; // little-endian bytes until converted
    size_t capacity = 0;               // in samples
    size_t bytes = 0;
};

// Appends a data chunk's bytes as far as the file really holds them.
bool AppendData(CWaveReadFile& file, uint64_t size, CDataBytes& data)
{
    const uint64_t present = size < file.Remaining() ? size : file.Remaining();
    const uint64_t slots = (data.bytes + present + 1) / 2 + CWavSamples::kSpareSamples;
    if (slots > SIZE_MAX / sizeof(int16_t))
        return false;
    if (slots > data.capacity) {
        CBulkArray<int16_t> grown = MakeBulkArray<int16_t>(size_t(slots));
        if (!grown)
            return false;
        if (data.bytes > 0)
            std::memcpy(grown.get(), data.buffer.get(), data.bytes);
        data.buffer = std::move(grown);
        data.capacity = size_t(slots);
    }
    data.bytes += file.Read(reinterpret_cast<uint8_t*>(data.buffer.get()) + data.bytes, size_t(present));
    return true;
}

bool ReadAll(CWaveReadFile& file, CDataBytes& data, CWavSamples& out)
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
            if (!AppendData(file, size, data))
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
    CDataBytes data;
    CWavSamples read;
    const bool found = ReadAll(file, data, read);
    file.Close();
    if (!found || data.bytes <= kMinDataBytes || read.channels <= 0)
        return false;
    const uint64_t count = data.bytes / (2 * uint64_t(read.channels));
    if (count > uint64_t(INT32_MAX))
        return false;
    const size_t values = size_t(count) * size_t(read.channels);
    // In place: each sample's two bytes are read before the sample is written.
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(data.buffer.get());
    for (size_t i = 0; i < values; ++i)
        data.buffer[i] = int16_t(ReadLe16(raw + 2 * i));
    // The spare zeros: bulk memory came zeroed, but the bytes of an odd
    // trailing sample or frame may sit there.
    std::fill(data.buffer.get() + values, data.buffer.get() + values + CWavSamples::kSpareSamples, int16_t(0));
    read.samples = std::move(data.buffer);
    read.length = values + CWavSamples::kSpareSamples;
    read.found = true;
    read.count = int32_t(count);
    out = std::move(read);
    return true;
}
