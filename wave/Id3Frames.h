#pragma once
// The frame layout rules that differ between ID3v2.3 and ID3v2.4: how a frame
// states its size, and what stands between its header and its text.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Id3Frames {

// The bytes of a frame's contents, as its parser reads them.
struct CBody {
  const uint8_t* m_bytes = nullptr;  // into the tag, or into m_own
  uint32_t m_size = 0;               // 0: nothing to read (compressed or encrypted)
  std::vector<uint8_t> m_own;        // a resynchronised copy
  const uint8_t* Data() const { return m_own.empty() ? m_bytes : m_own.data(); }
};

// Unsynchronisation undone: each 0xFF 0x00 back to 0xFF.
std::vector<uint8_t> Resynchronise(const uint8_t* bytes, size_t count);

// A frame header's size field: plain big-endian in 2.3, synchsafe in 2.4 (a
// 2.4 field with a high bit set cannot be synchsafe: a writer that broke the
// rule wrote it plain, and it is read so).
uint32_t FrameSize(uint8_t version, const uint8_t* field);

// The contents of a frame of `size` bytes whose second flag byte is
// `formatFlags`: the grouping byte and the 2.4 data length skipped,
// unsynchronisation undone. Compressed and encrypted frames give nothing.
CBody Contents(uint8_t version, uint8_t formatFlags, bool tagUnsynchronised, const uint8_t* bytes, uint32_t size);

}  // namespace Id3Frames
