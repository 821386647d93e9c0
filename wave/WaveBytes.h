#pragma once
// Byte-order helpers for RIFF (little-endian) and ID3 (big-endian) fields.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace WaveBytes {

// A recording holds a handful of chunks; a walk that visits more than this is
// refused rather than left to crawl through a file of tiny chunks.
constexpr uint32_t kMaxChunks = 10000;

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr size_t kPlainFormatSize = 16;       // tag, channels, rate, byte rate, block align, bits
constexpr size_t kExtensibleFormatSize = 40;  // and the extension size, valid bits, channel mask, sub-format

inline uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint16_t ReadLe16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

inline uint32_t ReadBe32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// ID3 sizes keep 7 bits per byte, most significant group first.
inline uint32_t ReadSyncSafe32(const uint8_t* p) {
  return (uint32_t(p[0] & 0x7F) << 21) | (uint32_t(p[1] & 0x7F) << 14) | (uint32_t(p[2] & 0x7F) << 7) |
         uint32_t(p[3] & 0x7F);
}

inline void PutLe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

inline void AppendLe32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  PutLe32(b, v);
  out.insert(out.end(), b, b + 4);
}

inline void AppendLe16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

inline void AppendBe32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 24));
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

inline void AppendId(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

// Chunk and frame identifiers: four bytes compared without regard to ASCII letter case.
inline uint8_t AsciiUpper(uint8_t c) { return (c >= 'a' && c <= 'z') ? uint8_t(c - 'a' + 'A') : c; }

inline bool SameIdNoCase(const uint8_t* p, const char* id, size_t n = 4) {
  for (size_t i = 0; i < n; ++i)
    if (AsciiUpper(p[i]) != AsciiUpper(static_cast<uint8_t>(id[i]))) return false;
  return true;
}

inline bool SameId(const uint8_t* p, const char* id) {
  return p[0] == uint8_t(id[0]) && p[1] == uint8_t(id[1]) && p[2] == uint8_t(id[2]) && p[3] == uint8_t(id[3]);
}

// Whether a format chunk's body (length bytes, at least the first 40 of them
// present when length reaches 40) describes integer PCM: the PCM tag, or the
// extensible tag with the PCM sub-format.
inline bool IsPcmFormat(const uint8_t* body, size_t length) {
  if (length < kPlainFormatSize) return false;
  const uint16_t tag = ReadLe16(body);
  if (tag == kFormatPcm) return true;
  // KSDATAFORMAT_SUBTYPE_PCM: 00000001-0000-0010-8000-00AA00389B71, stored little-endian.
  static constexpr uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  constexpr size_t kExtensionSize = 22;
  constexpr size_t kSubFormatAt = 24;
  if (tag != kFormatExtensible || length < kExtensibleFormatSize || ReadLe16(body + 16) < kExtensionSize) return false;
  for (size_t i = 0; i < sizeof kPcmSubFormat; ++i)
    if (body[kSubFormatAt + i] != kPcmSubFormat[i]) return false;
  return true;
}

}  // namespace WaveBytes
