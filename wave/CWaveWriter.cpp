// The writer of CWave: a mono (or two-channel) 16-bit 48000 Hz recording with its LIST/INFO chunk and ID3v2.3 tag.
// The file is assembled in memory and replaces the target in one step when it is
// complete, so that a failed save never leaves a half-written file behind.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/CUtil.h"
#include "common/picture/CFileReplace.h"
#include "wave/CWave.h"
#include "wave/TagText.h"
#include "wave/WaveBytes.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace WaveBytes;

namespace {

constexpr int32_t kRate = 48000;
constexpr int32_t kBits = 16;
constexpr uint32_t kRiffSizeAt = 4;
constexpr uint32_t kDataSizeAt = 40;
constexpr uint32_t kHeaderRiffSize = 36;
constexpr uint32_t kFormatSize = 16;
constexpr uint16_t kPcm = 1;
constexpr size_t kTypicalFileSize = 2200000;  // the largest recording a load accepts
// Room left for the tags below the 4 GiB that the 32-bit sizes can describe.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - (1u << 20);

// The file is only written when it is closed; tell now whether that can work:
// its directory must take new files and an existing target must be a plain file.
bool CanReplace(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (::access(directory.c_str(), W_OK | X_OK) != 0) return false;
  struct stat info {};
  return ::stat(path.c_str(), &info) != 0 ? errno == ENOENT : S_ISREG(info.st_mode);
}

}  // namespace

void CWave::InitWave() {
  m_writing = false;
  m_path.clear();
  m_bytes.clear();
  m_dataBytes = 0;
  m_newRate = m_newChannels = m_newBits = 0;
  m_newYear = 0;
  for (char* text : {m_newAlbum, m_newArtist, m_newTitle, m_newComment, m_newSubtitle})
    std::memset(text, 0, kNewTextSize);
}

bool CWave::CreateWave(const char* path, int32_t channels) {
  m_newRate = kRate;
  m_newChannels = channels;
  m_newBits = kBits;
  AbortWave();
  if (path == nullptr || *path == 0 || channels < 1 || channels > 2) return false;
  if (!CanReplace(path)) return false;
  try {
    m_bytes.reserve(kTypicalFileSize);
  } catch (const std::bad_alloc&) {
    return false;
  }
  AppendId(m_bytes, "RIFF");
  AppendLe32(m_bytes, kHeaderRiffSize);
  AppendId(m_bytes, "WAVE");
  AppendId(m_bytes, "fmt ");
  AppendLe32(m_bytes, kFormatSize);
  AppendLe16(m_bytes, kPcm);
  AppendLe16(m_bytes, uint16_t(m_newChannels));
  AppendLe32(m_bytes, uint32_t(m_newRate));
  AppendLe32(m_bytes, uint32_t(m_newRate * m_newChannels * m_newBits / 8));
  AppendLe16(m_bytes, uint16_t(m_newChannels * m_newBits / 8));
  AppendLe16(m_bytes, uint16_t(m_newBits));
  AppendId(m_bytes, "data");
  AppendLe32(m_bytes, 0);
  m_path = path;
  m_writing = true;
  return true;
}

bool CWave::WriteSample(int16_t sample) {
  if (!m_writing || m_dataBytes > kMaxDataBytes - 2) {
    AbortWave();
    return false;
  }
  try {
    AppendLe16(m_bytes, uint16_t(sample));
  } catch (const std::bad_alloc&) {
    AbortWave();
    return false;
  }
  m_dataBytes += 2;
  return true;
}

bool CWave::CloseWave(bool writeTags) {
  if (!m_writing) return false;
  if (writeTags && !WriteTags()) return false;
  const uint64_t length = m_bytes.size();
  PutLe32(m_bytes.data() + kDataSizeAt, m_dataBytes);
  PutLe32(m_bytes.data() + kRiffSizeAt, uint32_t(length - 8));
  m_writeError.clear();
  const bool written = CFileReplace::Write(m_path, m_bytes.data(), m_bytes.size(), m_writeError);
  AbortWave();
  return written;
}

bool CWave::WriteTags() {
  const std::string now = CUtil::CurrentTimeText();
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  if (std::sscanf(now.c_str(), "%4d:%2d:%2d:%2d:%2d", &year, &month, &day, &hour, &minute) < 1) year = 0;
  m_newYear = year;
  std::vector<uint8_t> list;
  std::vector<uint8_t> tag;
  if (!BuildInfoList(list) || !BuildId3Tag(tag) || list.empty() || tag.empty()) return true;
  try {
    m_bytes.insert(m_bytes.end(), list.begin(), list.end());
    AppendId(m_bytes, "id3 ");
    AppendLe32(m_bytes, uint32_t(tag.size()));
    m_bytes.insert(m_bytes.end(), tag.begin(), tag.end());
  } catch (const std::bad_alloc&) {
    AbortWave();
    return false;
  }
  return true;
}

// Drops whatever was assembled; nothing has reached the disk yet.
void CWave::AbortWave() {
  m_writing = false;
  m_dataBytes = 0;
  m_bytes.clear();
  m_path.clear();
}
