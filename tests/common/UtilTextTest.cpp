/*
 * Tests the CUtil text helpers: lengths, bounded copy, append and format, case-insensitive compare
 * and search, blank checks and trimming, frequency parsing, rounding and the current time text.
 * The sized-write test runs each helper that writes into a caller's buffer through Written.
 * Written places guard bytes after the capacity, so a write past it or a missing NUL fails the
 * test. A final test checks that the array forms pass the array size and keep the path and format
 * limits.
 */
#include "common/CUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

TEST(UtilText, Lengths) {
  EXPECT_EQ(CUtil::TextLength(nullptr), 0);
  EXPECT_EQ(CUtil::TextLength("abc"), 3);
  // PrintableLength stops at the first tab, DEL or byte above 127, so the path ending in a
  // two-byte letter counts 9; the last case shows a cap of 4095.
  EXPECT_EQ(CUtil::PrintableLength("ab\tc"), 2);
  EXPECT_EQ(CUtil::PrintableLength("ab\x7F"), 2);
  EXPECT_EQ(CUtil::PrintableLength("/home/jos\xC3\xA9"), 9);
  EXPECT_EQ(CUtil::PrintableLength(std::string(5000, 'a').c_str()), 4095);
}

TEST(UtilText, BoundedCopies) {
  char dest[CUtil::kPathSize + 8];
  memset(dest, '#', sizeof dest);
  CUtil::CopyText(dest, std::string(600, 'a').c_str());
  // The copy stops at 519 bytes even though the array is 8 bytes larger than kPathSize.
  EXPECT_EQ(strlen(dest), 519u);

  char text[32] = "ab";
  CUtil::AppendText(text, "cd");
  CUtil::AppendText(text, nullptr);
  EXPECT_STREQ(text, "abcd");

  char formatted[CUtil::kFormatSize];
  EXPECT_EQ(CUtil::FormatText(formatted, "%s-%d", "x", 12), 4);
  EXPECT_STREQ(formatted, "x-12");
  // Like snprintf, FormatText returns the full formatted length, 5000, while the text it keeps is
  // cut to 4095 bytes.
  EXPECT_EQ(CUtil::FormatText(formatted, "%s", std::string(5000, 'b').c_str()), 5000);
  EXPECT_EQ(strlen(formatted), 4095u);
}

TEST(UtilText, CaseInsensitiveCompareAndFind) {
  EXPECT_EQ(CUtil::CompareNoCase("Windows Audio Mapper", "WINDOWS audio MAPPER"), 0);
  EXPECT_LT(CUtil::CompareNoCase("abc", "abd"), 0);
  EXPECT_GT(CUtil::CompareNoCase("abcd", "ABC"), 0);
  EXPECT_EQ(CUtil::CompareNoCaseN("abcX", "ABCy", 3), 0);
  EXPECT_NE(CUtil::CompareNoCaseN("abcX", "ABCy", 4), 0);

  const char* text = "Built-in Audio Analog Stereo";
  // The match starts at offset 9, right after "Built-in "; an empty pattern matches at the start,
  // and a pattern longer than the text finds nothing.
  EXPECT_EQ(CUtil::FindNoCase(text, "AUDIO"), text + 9);
  EXPECT_EQ(CUtil::FindNoCase(text, ""), text);
  EXPECT_EQ(CUtil::FindNoCase(text, "usb"), nullptr);
  EXPECT_EQ(CUtil::FindNoCase("ab", "abc"), nullptr);
}

TEST(UtilText, BlankAndTrim) {
  EXPECT_TRUE(CUtil::IsBlank(""));
  EXPECT_TRUE(CUtil::IsBlank("   "));
  EXPECT_FALSE(CUtil::IsBlank(" a "));
  EXPECT_FALSE(CUtil::IsBlank("\t"));

  char out[64];
  CUtil::TrimCopy(out, " \t caf\xC3\xA9 \r\n", 64);
  EXPECT_STREQ(out, "caf\xC3\xA9");
  // The third argument bounds the source bytes read: the first five are two blanks and abc, which
  // trim to abc.
  CUtil::TrimCopy(out, "  abcdef", 5);
  EXPECT_STREQ(out, "abc");
  CUtil::TrimCopy(out, "", 10);
  EXPECT_STREQ(out, "");
}

TEST(UtilText, ParseFrequency) {
  struct Case {
    const char* text;
    double hz;
  };
  const Case cases[] = {
      {"1.4 kHz", 1400.0}, {"20 Hz", 20.0}, {"no number", 0.0}, {"2,5KHZ", 2500.0}, {"  315", 315.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(CUtil::ParseFrequency(c.text), c.hz) << c.text;
}

TEST(UtilText, RoundToSignificant) {
  struct Case {
    double x;
    double expected;
  };
  const Case cases[] = {
      {-0.005, 0.0},   {999.6, 1000.0},    {1234.0, std::trunc(123.4 + 0.5) / 0.1},
      {12.3456, 12.3}, {0.012345, 0.0123}, {12345.0, 12350.0},
      {-84.0, -84.0},  {-6.0000001, -6.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(CUtil::RoundToSignificant(c.x), c.expected) << c.x;
}

TEST(UtilText, CurrentTimeText) {
  const std::string text = CUtil::CurrentTimeText();
  ASSERT_EQ(text.size(), 16u);
  for (size_t i : {4u, 7u, 10u, 13u})
    EXPECT_EQ(text[i], ':');
}

namespace {

constexpr char kGuard = '#';

// What a sized write leaves in a buffer of the given capacity; a byte written
// past the capacity, or a missing NUL inside it, fails the test.
template <typename Write>
std::string Written(int32_t capacity, Write write) {
  // Eight guard bytes follow the capacity, so an overrun of up to eight bytes is caught.
  std::string buffer(static_cast<size_t>(capacity) + 8, kGuard);
  write(buffer.data(), capacity);
  for (size_t i = static_cast<size_t>(capacity); i < buffer.size(); ++i)
    EXPECT_EQ(buffer[i], kGuard) << "written past the capacity " << capacity;
  // find returns npos when no NUL was written, which makes the check below fail.
  const size_t end = buffer.find('\0');
  EXPECT_LT(end, static_cast<size_t>(capacity)) << "no NUL inside the capacity";
  return buffer.substr(0, end);
}

}  // namespace

// Each helper that writes into a caller's buffer: exactly full, one byte over,
// and a cut that would fall inside a two-, three- or four-byte character.
TEST(UtilText, SizedWritesStopAtTheCapacityOnWholeCharacters) {
  const std::string e = "\xC3\xA9";         // é
  const std::string euro = "\xE2\x82\xAC";  // €
  const std::string smile = "\xF0\x9F\x98\x80";
  struct Case {
    const char* helper;
    std::string source;
    int32_t capacity;
    std::string expected;
  };
  // A capacity includes the NUL: capacity 5 keeps four bytes, so abc plus the two-byte letter fits
  // at 6 but drops the letter at 5 rather than splitting it.
  const Case cases[] = {
      {"copy", "abcd", 5, "abcd"},
      {"copy", "abcde", 5, "abcd"},
      {"copy", "abc" + e, 6, "abc" + e},
      {"copy", "abc" + e, 5, "abc"},
      {"copy", "a" + euro, 4, "a"},
      {"copy", "a" + smile, 6, "a" + smile},
      {"copy", "a" + smile, 5, "a"},
      {"copy", "abc", 1, ""},
      {"append", "cd", 5, "abcd"},
      {"append", "cde", 5, "abcd"},
      {"append", "c" + e, 5, "abc"},
      {"format", "abcd", 5, "abcd"},
      {"format", "ab" + euro, 5, "ab"},
      {"format", "ab" + euro, 6, "ab" + euro},
      {"clean", "a?cd", 5, "a cd"},
      {"clean", "a?c" + e, 5, "a c"},
      {"trim", " ab" + e + " ", 5, "ab" + e},
      {"trim", " ab" + e + " ", 4, "ab"},
      {"trim", " ab cd", 4, "ab"},  // the cut leaves no trailing blank
      {"upper", "abcd", 5, "ABCD"},
      {"upper", "abcde", 5, "ABCD"},
      {"single", e + e + e, 3, "\xE9\xE9"},
      {"single", e + e, 3, "\xE9\xE9"},
      {"tag", "ab" + e, 5, "ab" + e},
      {"tag", "ab" + e, 4, "ab"},
      {"tag",
       std::string("\xFF\xFE"
                   "a\0\xE9\0",
                   6),
       3, "a"},  // UTF-16 is cut on its characters too
      {"tag",
       std::string("\xFF\xFE"
                   "a\0\xE9\0",
                   6),
       4, "a" + e},
  };
  for (const Case& c : cases) {
    const std::string helper = c.helper;
    const char* source = c.source.c_str();
    const std::string got = Written(c.capacity, [&](char* out, int32_t capacity) {
      if (helper == "copy") {
        CUtil::CopyText(out, capacity, source);
      } else if (helper == "append") {
        CUtil::CopyText(out, capacity, "ab");
        CUtil::AppendText(out, capacity, source);
      } else if (helper == "format") {
        EXPECT_EQ(CUtil::FormatText(out, capacity, "%s", source), CUtil::TextLength(source));
      } else if (helper == "clean") {
        // Each clean source has exactly one replaced character, so the count is always 1.
        EXPECT_EQ(CUtil::CleanFileName(out, capacity, source), 1);
      } else if (helper == "trim") {
        CUtil::TrimCopy(out, capacity, source, CUtil::TextLength(source));
      } else if (helper == "upper") {
        CUtil::UpperTransliterate(source, out, capacity);
      } else if (helper == "single") {
        // Capacity 3 leaves room for two converted bytes and the NUL, so a third letter is
        // dropped.
        CUtil::Utf8ToSingleByte(out, capacity, source, CUtil::TextLength(source));
      } else if (helper == "tag") {
        CUtil::DecodeTagText(out, capacity, c.source.data(), static_cast<int32_t>(c.source.size()));
      }
    });
    EXPECT_EQ(got, c.expected) << c.helper << " \"" << c.source << "\" into " << c.capacity;
  }
}

// The array forms pass the array's size, and the longest texts keep their old limits.
TEST(UtilText, ArrayFormsUseTheArraySize) {
  char small[4];
  CUtil::CopyText(small, "abcdef");
  EXPECT_STREQ(small, "abc");
  // The return is 5 for 12345, the full length, though only three digits fit in the four-byte
  // array.
  EXPECT_EQ(CUtil::FormatText(small, "%d", 12345), 5);
  EXPECT_STREQ(small, "123");
  CUtil::AppendText(small, "x");
  EXPECT_STREQ(small, "123");

  // A text longer than the format work buffer is cut on a whole character.
  char formatted[CUtil::kFormatSize + 8];
  std::string many = "a";
  for (int i = 0; i < 1400; ++i)
    many += "\xE2\x82\xAC";
  // The source is a followed by 1400 three-byte signs; FormatText returns its whole length, 4201,
  // though less is kept.
  EXPECT_EQ(CUtil::FormatText(formatted, "%s", many.c_str()), static_cast<int32_t>(many.size()));
  EXPECT_EQ(strlen(formatted), 4093u);  // 4095 would split the 1365th euro sign
  char path[CUtil::kPathSize + 8];
  // With a second a in front, 172 signs end at byte 518 (2 + 3*172), and the next would end at
  // 521, past 519.
  CUtil::CopyText(path, ("a" + many).c_str());
  EXPECT_EQ(strlen(path), 518u);  // the 519-byte limit falls inside a character
}
