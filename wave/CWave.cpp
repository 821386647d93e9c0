#include "wave/CWave.h"

#include <cstring>
#include <new>

#include "common/CUtil.h"
#include "wave/CWaveReadFile.h"
#include "wave/WaveBytes.h"

using namespace WaveBytes;

namespace {

constexpr size_t kRiffHeaderSize = 12;
constexpr size_t kFormatHeadSize = 24;  // "fmt ", its size and the 16-byte format
constexpr uint64_t kFormatStart = 12;
constexpr size_t kChunkHeaderSize = 8;
constexpr size_t kSubFormatOffset = 8;  // into the extension: after its size, valid bits and channel mask

// Reads a whole chunk body into memory; never more than the file still holds.
int32_t ReadChunkBody(CWaveReadFile& file, uint64_t size, std::vector<uint8_t>& body) {
  try {
    body.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return CWave::kNoMemory;
  }
  return file.ReadExact(body.data(), body.size()) ? CWave::kReadOk : CWave::kShortRead;
}

}  // namespace

CWave::CWave() {
  ClearRecord();
  ClearReadInfo();
  InitWave();
}

void CWave::ClearRecord() {
  for (char* text : {m_title, m_subtitle, m_album, m_artist, m_albumArtist, m_performer, m_composer, m_comment,
                     m_rights, m_encoderSettings, m_genre})
    std::memset(text, 0, kFieldSize);
  m_year = m_track = m_trackTotal = m_disc = m_discTotal = m_rating = 0;
}

void CWave::ClearReadInfo() {
  m_tagCount = 0;
  m_riffSize = 0;
  m_fileSize = 0;
  m_formatTag = m_channels = m_blockAlign = m_bitsPerSample = 0;
  m_sampleRate = m_factSamples = m_dataSize = 0;
  m_dataHeld = 0;
  m_subFormat = 0;
}

int32_t CWave::CountTags() const {
  int32_t count = 0;
  for (const char* text : {m_title, m_album, m_artist, m_albumArtist, m_performer, m_composer, m_comment, m_rights,
                           m_encoderSettings, m_genre})
    count += CUtil::IsBlank(text) ? 0 : 1;
  for (int32_t number : {m_year, m_track, m_trackTotal, m_disc, m_discTotal, m_rating})
    count += number > 0 ? 1 : 0;
  return count;
}

int32_t CWave::ReadWaveInfo(const char* path, bool readTags) {
  ClearRecord();
  ClearReadInfo();
  CWaveReadFile file;
  if (!file.Open(path)) return kReadOk;
  m_fileSize = file.Size();

  uint8_t head[kRiffHeaderSize];
  if (!file.ReadExact(head, sizeof head)) return kShortRead;
  if (!SameIdNoCase(head, "RIFF") || !SameIdNoCase(head + 8, "WAVE")) return kNotWave;
  m_riffSize = ReadLe32(head + 4);

  int32_t result = ReadFormatChunk(file);
  if (result != kReadOk) return result;
  result = WalkChunks(file, readTags);
  if (result != kReadOk) return result;
  file.Close();
  m_tagCount = CountTags();
  return kReadOk;
}

int32_t CWave::ReadFormatChunk(CWaveReadFile& file) {
  uint8_t format[kFormatHeadSize];
  if (!file.ReadExact(format, sizeof format)) return kShortRead;
  if (!SameIdNoCase(format, "fmt", 3)) return kNotWave;
  const uint32_t length = ReadLe32(format + 4);
  m_formatTag = ReadLe16(format + 8);
  m_channels = ReadLe16(format + 10);
  m_sampleRate = ReadLe32(format + 12);
  m_blockAlign = ReadLe16(format + 20);
  m_bitsPerSample = ReadLe16(format + 22);
  m_subFormat = m_formatTag;

  // The extension of a longer format chunk must be present; of it only the
  // sub-format is read, to name what a refused file holds.
  if (length > kPlainFormatSize && length - kPlainFormatSize > file.Remaining()) return kShortRead;
  if (m_formatTag == kFormatExtensible && length >= kExtensibleFormatSize) {
    uint8_t extension[kExtensibleFormatSize - kPlainFormatSize];
    if (!file.ReadExact(extension, sizeof extension)) return kShortRead;
    m_subFormat = ReadLe16(extension + kSubFormatOffset);
  }
  // The walk starts right after the format chunk, whatever its stated length.
  return file.SkipChunk(kFormatStart + kChunkHeaderSize, length) ? kReadOk : kShortRead;
}

int32_t CWave::WalkChunks(CWaveReadFile& file, bool readTags) {
  std::vector<uint8_t> body;
  uint8_t header[kChunkHeaderSize];
  uint32_t visited = 0;
  while (file.ReadExact(header, sizeof header)) {
    if (++visited > kMaxChunks) return kTooManyChunks;
    const uint32_t statedSize = ReadLe32(header + 4);
    const uint64_t start = file.Position();
    // A chunk that claims more than the rest of the file is cut at its end.
    const uint64_t size = statedSize < file.Remaining() ? statedSize : file.Remaining();
    // The samples are read as far as the file holds them, whatever the sizes say.
    if (SameIdNoCase(header, "data")) {
      m_dataSize = statedSize;
      m_dataHeld += size;
    }
    if (statedSize > m_riffSize) break;
    if (SameIdNoCase(header, "fact")) {
      uint8_t count[4];
      if (size >= 4) {
        if (!file.ReadExact(count, 4)) return kShortRead;
        m_factSamples = ReadLe32(count);
      }
    } else if (SameIdNoCase(header, "LIST")) {
      const int32_t result = ReadChunkBody(file, size, body);
      if (result != kReadOk) return result;
      if (size >= 4 && (SameIdNoCase(body.data(), "INFO") || SameIdNoCase(body.data(), "adtl")))
        ParseInfoList(body.data() + 4, size - 4);
    } else if (SameIdNoCase(header, "id3 ")) {
      const int32_t result = ReadChunkBody(file, size, body);
      if (result != kReadOk) return result;
      if (readTags && size >= 3 && SameIdNoCase(body.data(), "ID3", 3)) ParseId3Tag(body.data(), size);
    }
    if (!file.SkipChunk(start, size)) break;
  }
  return kReadOk;
}
