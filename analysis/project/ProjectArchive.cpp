/*
 * Writes and reads a minimal ustar tar archive held whole in memory. For each entry, Write emits a
 * 512-byte header and the bytes padded to a whole block, then ends with two zero blocks. Read
 * walks the headers from the start and checks the magic, the checksum, and the size against the
 * bytes left. It keeps regular files, joining any prefix to the name, skips directories, and
 * refuses any other type. It stops at the first all-zero block.
 */
#include "analysis/project/ProjectArchive.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kBlock = 512;
// Field offsets and widths of a ustar header.
constexpr size_t kNameAt = 0, kNameSize = 100;
constexpr size_t kModeAt = 100, kUserAt = 108, kGroupAt = 116, kIdSize = 8;
constexpr size_t kSizeAt = 124, kTimeAt = 136, kNumberSize = 12;
constexpr size_t kSumAt = 148, kSumSize = 8;
constexpr size_t kTypeAt = 156;
constexpr size_t kMagicAt = 257, kVersionAt = 263;
constexpr size_t kPrefixAt = 345, kPrefixSize = 155;
constexpr char kRegular = '0', kOldRegular = '\0', kDirectory = '5';

// width - 1 octal digits and a NUL, as tar writes them (the value fits: sizes are capped).
void Octal(char* field, size_t width, unsigned long long value) {
  // Digits are filled from the right. Example: width 8 and 0644 give "0000644" and a NUL.
  field[width - 1] = '\0';
  for (size_t i = width - 1; i-- > 0; value >>= 3)
    field[i] = static_cast<char>('0' + (value & 7));
}

unsigned long long Sum(const unsigned char* header) {
  unsigned long long sum = 0;
  for (size_t i = 0; i < kBlock; ++i)
    sum += (i >= kSumAt && i < kSumAt + kSumSize) ? ' ' : header[i];
  return sum;
}

// An octal field: digits after optional spaces, ended by a space or NUL.
bool ReadOctal(const unsigned char* field, size_t width, unsigned long long& value) {
  size_t i = 0;
  while (i < width && field[i] == ' ')
    ++i;
  value = 0;
  bool any = false;
  for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
    // Refuses a value that would overflow when multiplied by 8.
    if (value > (~0ULL >> 3)) return false;
    value = value * 8 + (field[i] - '0');
    any = true;
  }
  // At least one digit is needed, ended by a space or NUL or by filling the whole width.
  return any && (i == width || field[i] == ' ' || field[i] == '\0');
}

std::string Text(const unsigned char* field, size_t width) {
  const char* begin = reinterpret_cast<const char*>(field);
  // strnlen stops a 100-byte name with no NUL from running past its field.
  return std::string(begin, strnlen(begin, width));
}

}  // namespace

bool ProjectArchive::Write(FILE* stream, const std::vector<Entry>& entries, long long modified) {
  static const char kZeros[kBlock] = {};
  for (const Entry& entry : entries) {
    // Names go only in the name field, never the prefix, so each must fit kMaxName.
    if (entry.m_name.empty() || entry.m_name.size() > kMaxName) return false;
    char header[kBlock] = {};
    std::memcpy(header + kNameAt, entry.m_name.data(), entry.m_name.size());
    Octal(header + kModeAt, kIdSize, 0644);
    Octal(header + kUserAt, kIdSize, 0);
    Octal(header + kGroupAt, kIdSize, 0);
    Octal(header + kSizeAt, kNumberSize, entry.m_bytes.size());
    // A negative time is written as 0.
    Octal(header + kTimeAt, kNumberSize, static_cast<unsigned long long>(std::max(0LL, modified)));
    header[kTypeAt] = kRegular;
    std::memcpy(header + kMagicAt, "ustar", 6);
    std::memcpy(header + kVersionAt, "00", 2);
    // Six digits, a NUL and a space.
    Octal(header + kSumAt, kSumSize - 1, Sum(reinterpret_cast<unsigned char*>(header)));
    header[kSumAt + kSumSize - 1] = ' ';
    // Example: 1000 bytes give 512 - 488 = 24 bytes of padding. An exact multiple of 512 gives
    // 512, which the outer % turns into 0.
    const size_t pad = (kBlock - entry.m_bytes.size() % kBlock) % kBlock;
    if (std::fwrite(header, 1, kBlock, stream) != kBlock ||
        std::fwrite(entry.m_bytes.data(), 1, entry.m_bytes.size(), stream) != entry.m_bytes.size() ||
        std::fwrite(kZeros, 1, pad, stream) != pad) {
      return false;
    }
  }
  // Two zero blocks end the archive.
  return std::fwrite(kZeros, 1, kBlock, stream) == kBlock && std::fwrite(kZeros, 1, kBlock, stream) == kBlock;
}

bool ProjectArchive::Read(const std::string& archive, std::vector<Entry>& entries, std::string& why) {
  entries.clear();
  const auto* bytes = reinterpret_cast<const unsigned char*>(archive.data());
  size_t at = 0;
  while (true) {
    // at can pass the end when the last entry's padding is missing; testing it first keeps the
    // subtraction from wrapping.
    if (at > archive.size() || archive.size() - at < kBlock) {
      why = "it ends before the end of its archive (cut short?)";
      return false;
    }
    const unsigned char* header = bytes + at;
    // One all-zero block ends reading; the second is not required.
    if (std::all_of(header, header + kBlock, [](unsigned char c) { return c == 0; })) return true;
    unsigned long long sum = 0, size = 0;
    // Comparing only five bytes accepts both "ustar\0" and "ustar ".
    if (std::memcmp(header + kMagicAt, "ustar", 5) != 0 || !ReadOctal(header + kSumAt, kSumSize, sum) ||
        sum != Sum(header)) {
      why = entries.empty() ? "it is not a project file (not a tar archive)"
                            : "the archive is damaged after " + entries.back().m_name;
      return false;
    }
    // The size must fit in what follows the header, so substr below gets all its bytes; the block
    // check above keeps this subtraction from wrapping.
    if (!ReadOctal(header + kSizeAt, kNumberSize, size) || size > archive.size() - at - kBlock) {
      why = "it ends inside " + Text(header + kNameAt, kNameSize) + " (cut short?)";
      return false;
    }
    std::string name = Text(header + kNameAt, kNameSize);
    const std::string prefix = Text(header + kPrefixAt, kPrefixSize);
    if (!prefix.empty()) name = prefix + "/" + name;
    const char type = static_cast<char>(header[kTypeAt]);
    // Type NUL marks a regular file in older archives.
    if (type == kRegular || type == kOldRegular) {
      if (entries.size() == kMaxEntries) {
        why = "it holds more than " + std::to_string(kMaxEntries) + " files";
        return false;
      }
      entries.push_back({name, archive.substr(at + kBlock, size)});
    } else if (type != kDirectory) {
      why = name + " in it is not a plain file";
      return false;
    }
    // Steps over the header and the data rounded up to whole blocks: 1000 bytes advance 512 +
    // 1024.
    at += kBlock + (size + kBlock - 1) / kBlock * kBlock;
  }
}
