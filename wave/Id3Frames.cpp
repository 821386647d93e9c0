/*
 * Reads the ID3v2.3 and 2.4 frame layout: FrameSize decodes a frame's size field, and Contents
 * turns a frame's second flag byte and raw bytes into a CBody. The body points into the tag unless
 * unsynchronisation must be undone, in which case Resynchronise makes a copy that the body owns.
 */
#include "wave/Id3Frames.h"

#include "wave/WaveBytes.h"

namespace Id3Frames {

namespace {

constexpr uint8_t kVersion24 = 4;
// Second flag byte of a 2.3 frame.
constexpr uint8_t kCompressed23 = 0x80;
constexpr uint8_t kEncrypted23 = 0x40;
constexpr uint8_t kGrouped23 = 0x20;
// Second flag byte of a 2.4 frame.
constexpr uint8_t kGrouped24 = 0x40;
constexpr uint8_t kCompressed24 = 0x08;
constexpr uint8_t kEncrypted24 = 0x04;
constexpr uint8_t kUnsynchronised24 = 0x02;
constexpr uint8_t kDataLength24 = 0x01;
constexpr uint32_t kGroupByte = 1;
constexpr uint32_t kDataLengthField = 4;

}  // namespace

std::vector<uint8_t> Resynchronise(const uint8_t* bytes, size_t count) {
  std::vector<uint8_t> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    out.push_back(bytes[i]);
    // Only the 0x00 right after an 0xFF is dropped: FF 00 E0 becomes FF E0, and a trailing FF is
    // kept.
    if (bytes[i] == 0xFF && i + 1 < count && bytes[i + 1] == 0x00) ++i;
  }
  return out;
}

uint32_t FrameSize(uint8_t version, const uint8_t* field) {
  // For example, 00 00 02 01 reads as 257 synchsafe, while 00 00 00 80 has a high bit set and
  // reads plain as 128.
  const bool synchsafe = version == kVersion24 && ((field[0] | field[1] | field[2] | field[3]) & 0x80) == 0;
  return synchsafe ? WaveBytes::ReadSyncSafe32(field) : WaveBytes::ReadBe32(field);
}

CBody Contents(uint8_t version, uint8_t formatFlags, bool tagUnsynchronised, const uint8_t* bytes, uint32_t size) {
  CBody body;
  const bool v24 = version == kVersion24;
  if ((formatFlags & (v24 ? kCompressed24 | kEncrypted24 : kCompressed23 | kEncrypted23)) != 0) return body;
  uint32_t skip = 0;
  if ((formatFlags & (v24 ? kGrouped24 : kGrouped23)) != 0) skip += kGroupByte;
  if (v24 && (formatFlags & kDataLength24) != 0) skip += kDataLengthField;
  // With grouping and a data length flag, skip is 5, so the frame needs at least 6 bytes or it
  // gives nothing.
  if (skip >= size) return body;
  body.m_bytes = bytes + skip;
  body.m_size = size - skip;
  // Unsynchronisation is undone only for 2.4 frames; m_size then counts the copy, which Data()
  // returns.
  if (v24 && (tagUnsynchronised || (formatFlags & kUnsynchronised24) != 0)) {
    body.m_own = Resynchronise(body.m_bytes, body.m_size);
    body.m_size = static_cast<uint32_t>(body.m_own.size());
  }
  return body;
}

}  // namespace Id3Frames
