// The two metadata blocks a recording carries: a RIFF LIST/INFO chunk and an ID3v2.3 tag.
#include <cstdio>
#include <cstring>
#include <new>

#include "wave/CWave.h"
#include "wave/TagText.h"
#include "wave/WaveBytes.h"

using namespace WaveBytes;

namespace {

constexpr uint8_t kEncodingLatin1 = 0;
constexpr uint8_t kEncodingUtf16 = 1;
constexpr size_t kId3HeaderSize = 10;

void AppendInfoEntry(std::vector<uint8_t>& list, const char* id, const char* text) {
  if (text[0] == 0) return;
  const uint32_t length = uint32_t(std::strlen(text));
  // "abc" has length 3 and gives size 4: three text bytes and one NUL; "abcd" gives size 6, with
  // two NULs.
  const uint32_t size = (length + 1 + 1) & ~1u;  // the text, its NUL, and a pad NUL for an even size
  AppendId(list, id);
  AppendLe32(list, size);
  list.insert(list.end(), text, text + length);
  list.insert(list.end(), size - length, 0);
}

// Writes v as four 7-bit groups, most significant first, each byte's top bit clear; only the low
// 28 bits of v are kept.
void PutSyncSafe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = uint8_t((v >> (21 - 7 * i)) & 0x7F);
}

// Frame header with a size patched in by EndFrame once the contents are known.
size_t BeginFrame(std::vector<uint8_t>& tag, const char* id) {
  AppendId(tag, id);
  AppendBe32(tag, 0);
  tag.push_back(0);
  tag.push_back(0);
  return tag.size();
}

void EndFrame(std::vector<uint8_t>& tag, size_t contentStart) {
  const uint32_t size = uint32_t(tag.size() - contentStart);
  // The four size bytes sit six bytes before the contents, ahead of the two flag bytes; the size
  // counts only the contents, big-endian, not the ten-byte frame header.
  uint8_t* at = tag.data() + contentStart - 6;
  at[0] = uint8_t(size >> 24);
  at[1] = uint8_t(size >> 16);
  at[2] = uint8_t(size >> 8);
  at[3] = uint8_t(size);
}

// A UTF-16 text with its byte-order mark and its 16-bit NUL.
void AppendWideText(std::vector<uint8_t>& tag, const char* text) {
  // FF FE is the little-endian byte-order mark, matching the order AppendUtf16Le writes.
  tag.push_back(0xFF);
  tag.push_back(0xFE);
  TagText::AppendUtf16Le(tag, text);
  tag.push_back(0);
  tag.push_back(0);
}

void AppendWideFrame(std::vector<uint8_t>& tag, const char* id, const char* text) {
  if (text[0] == 0) return;
  const size_t start = BeginFrame(tag, id);
  tag.push_back(kEncodingUtf16);
  AppendWideText(tag, text);
  EndFrame(tag, start);
}

}  // namespace

bool CWave::BuildInfoList(std::vector<uint8_t>& list) const {
  char year[16] = "";
  // A year of zero or less leaves the text empty, and AppendInfoEntry then writes no ICRD entry.
  if (m_newYear > 0) std::snprintf(year, sizeof year, "%d", m_newYear);
  try {
    list.clear();
    list.reserve(std::strlen(m_newAlbum) + std::strlen(m_newArtist) + std::strlen(m_newTitle) +
                 std::strlen(m_newComment) + 4096);
    AppendId(list, "LIST");
    AppendLe32(list, 0);
    AppendId(list, "INFO");
    AppendInfoEntry(list, "IPRD", m_newAlbum);
    AppendInfoEntry(list, "IART", m_newArtist);
    AppendInfoEntry(list, "INAM", m_newTitle);
    AppendInfoEntry(list, "ICRD", year);
    AppendInfoEntry(list, "ICMT", m_newComment);
  } catch (const std::bad_alloc&) {
    list.clear();
    return false;
  }
  // The LIST size leaves out its own identifier and size field but counts "INFO", so a list with
  // no entries states 4.
  PutLe32(list.data() + 4, uint32_t(list.size() - 8));
  return true;
}

bool CWave::BuildId3Tag(std::vector<uint8_t>& tag) const {
  try {
    tag.clear();
    tag.reserve(2 * (std::strlen(m_newAlbum) + std::strlen(m_newArtist) + std::strlen(m_newTitle) +
                     std::strlen(m_newComment) + std::strlen(m_newSubtitle)) +
                1024);
    // ID3v2.3 header: version 3, revision 0, no flags, and a size of zero patched in at the end.
    tag.insert(tag.end(), {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0});
    AppendWideFrame(tag, "TIT2", m_newTitle);
    AppendWideFrame(tag, "TIT3", m_newSubtitle);
    AppendWideFrame(tag, "TPE1", m_newArtist);
    AppendWideFrame(tag, "TALB", m_newAlbum);
    if (m_newYear > 0) {
      char year[16];
      const int length = std::snprintf(year, sizeof year, "%d", m_newYear);
      const size_t start = BeginFrame(tag, "TYER");
      tag.push_back(kEncodingLatin1);
      tag.insert(tag.end(), year, year + length);
      tag.push_back(0);
      EndFrame(tag, start);
    }
    if (m_newComment[0] != 0) {
      const size_t start = BeginFrame(tag, "COMM");
      tag.push_back(kEncodingUtf16);
      tag.insert(tag.end(), {'e', 'n', 'g'});
      AppendWideText(tag, "");  // empty description
      AppendWideText(tag, m_newComment);
      EndFrame(tag, start);
    }
    // An odd tag length gets one zero byte of padding, which the header's size then includes.
    if (tag.size() % 2 != 0) tag.push_back(0);
  } catch (const std::bad_alloc&) {
    tag.clear();
    return false;
  }
  // The tag size leaves out the ten-byte header and is written sync-safe.
  PutSyncSafe32(tag.data() + 6, uint32_t(tag.size() - kId3HeaderSize));
  return true;
}
