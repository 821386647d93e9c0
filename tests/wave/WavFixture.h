/*
 * Builds RIFF/WAVE file images byte by byte for the tests. Small primitives for integers, text and
 * concatenation feed Chunk, which wraps a body in a RIFF chunk header. The format, INFO list and
 * ID3 builders are layered on Chunk, and Wave nests the results into a whole file. Any stated size
 * can differ from the real one, so tests can write headers that claim more or less than they hold.
 * ScratchDir gives each test its own emptied directory, WriteFile stores an image there and
 * ReadFile reads a file back whole.
 */
#pragma once
// Builders for hand-made RIFF/WAVE files, so that each test shows the bytes it feeds the reader.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace wavfix {

using Bytes = std::vector<uint8_t>;

// Little-endian, as RIFF sizes and fields are: 0x12345678 gives 78 56 34 12.
inline Bytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// Big-endian, used for ID3v2.3 frame sizes: 0x12345678 gives 12 34 56 78.
inline Bytes Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

inline Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A negative statedSize writes the real body length, and any other value is written as given, cut
// to 32 bits. This lets a chunk claim more than it holds, as 0xFFFFFFFF does in the pipe cases. No
// pad byte is added after an odd body.
inline Bytes Chunk(const std::string& id, const Bytes& body, int64_t statedSize = -1) {
  return Cat({Str(id), Le32(statedSize < 0 ? uint32_t(body.size()) : uint32_t(statedSize)), body});
}

// A format chunk of 16 + extra bytes.
inline Bytes Fmt(uint16_t channels = 1, uint32_t rate = 48000, size_t extra = 0, uint16_t tag = 1, uint8_t bits = 16) {
  // Block align is bytes per frame: 1 channel of 16 bits gives 2, and the byte rate is then 48000
  // * 2 = 96000. Fmt(0) yields an align of 0, and only the low byte of channels is stored.
  const uint32_t align = channels * bits / 8;
  Bytes body = Cat({{uint8_t(tag), uint8_t(tag >> 8), uint8_t(channels), 0},
                    Le32(rate),
                    Le32(rate * align),
                    {uint8_t(align), 0, bits, 0}});
  // The extra bytes are zeros, making 18- or 40-byte chunks whose extension holds nothing.
  body.insert(body.end(), extra, 0);
  return Chunk("fmt ", body);
}

// A WAVE_FORMAT_EXTENSIBLE format chunk of 40 bytes; subFormat 1 is integer PCM, 3 is float.
inline Bytes FmtExtensible(uint16_t channels = 1, uint32_t rate = 48000, uint8_t bits = 16, uint8_t subFormat = 1) {
  const uint32_t align = channels * bits / 8;
  // Tag 0xFFFE and a cbSize of 22 make the 40-byte extensible layout, and subFormat is the first
  // byte of the final 16-byte field.
  Bytes body = Cat({{0xFE, 0xFF, uint8_t(channels), 0},
                    Le32(rate),
                    Le32(rate * align),
                    {uint8_t(align), 0, bits, 0},
                    {22, 0, bits, 0},
                    Le32(channels == 1 ? 4 : 3),
                    {subFormat, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71}});
  return Chunk("fmt ", body);
}

// A chunk of odd size followed by its pad byte.
inline Bytes PaddedOddChunk(const std::string& id = "junk") { return Cat({Chunk(id, {1, 2, 3}), {0}}); }

// count empty chunks of the given identifier, as a file cut into tiny pieces.
inline Bytes TinyChunks(size_t count, const std::string& id = "junk", size_t bytes = 0) {
  Bytes out;
  // Each piece is 8 header bytes plus `bytes` zeros, so 10000 empty chunks add 80000 bytes.
  const Bytes one = Chunk(id, Bytes(bytes, 0));
  out.reserve(one.size() * count);
  for (size_t i = 0; i < count; ++i)
    out.insert(out.end(), one.begin(), one.end());
  return out;
}

inline Bytes Samples(size_t count, int16_t value = 1000) {
  Bytes out;
  for (size_t i = 0; i < count; ++i) {
    // Even indices get -value and odd ones +value, so Samples(n) yields 2n bytes beginning -1000,
    // 1000, which the loader tests check.
    const int16_t v = int16_t(i % 2 ? value : -value);
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(uint16_t(v) >> 8));
  }
  return out;
}

inline Bytes Wave(std::initializer_list<Bytes> chunks, int64_t riffSize = -1) {
  // The RIFF size counts "WAVE" and every chunk but not the 8-byte RIFF header itself; riffSize
  // overrides it.
  Bytes body = Cat({Str("WAVE")});
  for (const Bytes& c : chunks)
    body.insert(body.end(), c.begin(), c.end());
  return Cat({Str("RIFF"), Le32(riffSize < 0 ? uint32_t(body.size()) : uint32_t(riffSize)), body});
}

// One INFO entry; pad adds the NUL that makes an odd size even.
inline Bytes InfoEntry(const std::string& id, const std::string& text, bool pad = true) {
  Bytes body = Str(text);
  body.push_back(0);
  Bytes entry = Chunk(id, body);
  // The body is the text plus its NUL, so "Odd1" makes 5 bytes and gets a sixth pad byte unless
  // pad is false, while "A" makes 2 and needs none. The stated chunk size never counts the pad.
  if (pad && body.size() % 2) entry.push_back(0);
  return entry;
}

inline Bytes InfoList(std::initializer_list<Bytes> entries) {
  Bytes body = Str("INFO");
  for (const Bytes& e : entries)
    body.insert(body.end(), e.begin(), e.end());
  return Chunk("LIST", body);
}

inline Bytes Frame(const std::string& id, const Bytes& body) {
  // Frame header of four-character id, big-endian body size and two zero flag bytes.
  return Cat({Str(id), Be32(uint32_t(body.size())), {0, 0}, body});
}

inline Bytes Latin1Frame(const std::string& id, const std::string& text) { return Frame(id, Cat({{0}, Str(text)})); }

inline Bytes Utf16Text(const std::u16string& text) {
  // Text for encoding 1: a little-endian byte-order mark, each UTF-16 unit low byte first, then a
  // two-byte terminator.
  Bytes out = {0xFF, 0xFE};
  for (char16_t c : text) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

inline Bytes Utf16Frame(const std::string& id, const std::u16string& text) {
  return Frame(id, Cat({{1}, Utf16Text(text)}));
}

inline Bytes Id3Tag(std::initializer_list<Bytes> frames) {
  Bytes body;
  for (const Bytes& f : frames)
    body.insert(body.end(), f.begin(), f.end());
  const uint32_t s = uint32_t(body.size());
  // Version 3, revision 0 and no flags, then the body size in four synchsafe bytes of seven bits
  // each; a 200-byte body gives 0 0 1 72.
  return Cat(
      {Str("ID3"),
       {3, 0, 0, uint8_t((s >> 21) & 0x7F), uint8_t((s >> 14) & 0x7F), uint8_t((s >> 7) & 0x7F), uint8_t(s & 0x7F)},
       body});
}

inline Bytes Id3Chunk(std::initializer_list<Bytes> frames) { return Chunk("id3 ", Id3Tag(frames)); }

// A fresh directory per test under the test temp directory.
inline std::filesystem::path ScratchDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterized names such as Files/WaveInfo and ReadsTheRecord/NoMetadata contain '/', which
  // would nest directories. That and other characters unfit for file names become '_'.
  for (char& c : name)
    if (c == '/' || c == '<' || c == '>' || c == '*' || c == '?' || c == '"' || c == '|' || c == ':') c = '_';
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "wave" / name;
  // Removing the directory first means a rerun never sees files left by an earlier run.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f != nullptr) {
    // An empty image still creates an empty file. If fopen fails nothing is written but the path
    // is still returned, so the failure only shows when the file is read.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path.string();
}

inline Bytes ReadFile(const std::filesystem::path& path) {
  Bytes out;
  FILE* f = std::fopen(path.c_str(), "rb");
  // A missing file reads as no bytes.
  if (f == nullptr) return out;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    out.insert(out.end(), buffer, buffer + n);
  std::fclose(f);
  return out;
}

}  // namespace wavfix
