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
constexpr size_t kChunkHeaderSize = 8;
constexpr size_t kMinDataBytes = 4;

// The data bytes, read straight into the memory that becomes the samples: no
// zero-filled staging copy, so a recording's pages are touched once.
struct CDataBytes {
  CBulkArray<int16_t> buffer;  // little-endian bytes until converted
  size_t capacity = 0;         // in samples
  size_t bytes = 0;
};

// Appends a data chunk's bytes as far as the file really holds them.
bool AppendData(CWaveReadFile& file, uint64_t size, CDataBytes& data) {
  const uint64_t present = size < file.Remaining() ? size : file.Remaining();
  const uint64_t slots = (data.bytes + present + 1) / 2 + CWavSamples::kSpareSamples;
  if (slots > SIZE_MAX / sizeof(int16_t)) return false;
  if (slots > data.capacity) {
    // A second data chunk grows the buffer by half at least, so that many
    // small chunks are not each copied over everything read before.
    const size_t capacity = std::max(size_t(slots), data.capacity + data.capacity / 2);
    CBulkArray<int16_t> grown = MakeBulkArray<int16_t>(capacity);
    if (!grown) return false;
    if (data.bytes > 0) std::memcpy(grown.get(), data.buffer.get(), data.bytes);
    data.buffer = std::move(grown);
    data.capacity = capacity;
  }
  data.bytes += file.Read(reinterpret_cast<uint8_t*>(data.buffer.get()) + data.bytes, size_t(present));
  return true;
}

// The first chunk must be "fmt " with integer PCM; its channels, rate and bits.
bool ReadFormat(CWaveReadFile& file, CWavSamples& out) {
  uint8_t header[kChunkHeaderSize];
  if (!file.ReadExact(header, sizeof header) || !SameId(header, "fmt ")) return false;
  const uint32_t length = ReadLe32(header + 4);
  const uint64_t start = file.Position();
  uint8_t body[kExtensibleFormatSize] = {};
  const size_t wanted = length < sizeof body ? length : sizeof body;
  if (!file.ReadExact(body, wanted) || !IsPcmFormat(body, length)) return false;
  out.channels = ReadLe16(body + 2);
  out.rate = int32_t(ReadLe32(body + 4));
  out.bits = ReadLe16(body + 14);
  return file.SkipChunk(start, length);
}

bool ReadAll(CWaveReadFile& file, CDataBytes& data, CWavSamples& out, EWavProblem& problem) {
  uint8_t head[kRiffHeaderSize];
  if (!file.ReadExact(head, sizeof head) || !SameId(head + 8, "WAVE")) return false;
  const uint32_t riffSize = ReadLe32(head + 4);
  if (!ReadFormat(file, out)) return false;

  bool found = false;
  uint32_t visited = 0;
  uint8_t header[kChunkHeaderSize];
  while (file.ReadExact(header, sizeof header) && file.Position() < riffSize) {
    if (++visited > kMaxChunks) {
      problem = EWavProblem::TooManyChunks;
      return false;
    }
    const uint64_t size = ReadLe32(header + 4);
    const uint64_t start = file.Position();
    if (SameId(header, "data")) {
      if (!AppendData(file, size, data)) return false;
      found = true;
    }
    if (!file.SkipChunk(start, size)) break;
  }
  return found;
}

}  // namespace

bool LoadWavSamples(std::FILE* stream, CWavSamples& out, EWavProblem* why) {
  out = CWavSamples{};
  EWavProblem problem = EWavProblem::NotPcm;
  if (why != nullptr) *why = problem;
  if (stream == nullptr) return false;
  CWaveReadFile file(stream);
  CDataBytes data;
  CWavSamples read;
  const bool found = ReadAll(file, data, read, problem);
  file.Close();
  if (why != nullptr) *why = problem;
  if (!found || data.bytes <= kMinDataBytes || read.channels <= 0) return false;
  const uint64_t count = data.bytes / (2 * uint64_t(read.channels));
  if (count > uint64_t(INT32_MAX)) return false;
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
  if (why != nullptr) *why = EWavProblem::None;
  return true;
}
