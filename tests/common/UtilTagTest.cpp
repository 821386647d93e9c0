/*
 * Tests the tag text helpers. DecodeTagText turns UTF-16 (with or without a byte-order mark) or
 * UTF-8 into trimmed UTF-8, Utf8ToSingleByte maps UTF-8 to one byte per character, and
 * UpperTransliterate upper-cases text. The two wrappers below supply output buffers large enough
 * for every case.
 */
#include "common/CUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Decode(const std::string& bytes) {
  char out[CUtil::kTagTextSize];
  const int32_t n = CUtil::DecodeTagText(out, bytes.data(), static_cast<int32_t>(bytes.size()));
  // The returned count must equal the length of the written text, checked for every decode.
  EXPECT_EQ(n, static_cast<int32_t>(std::string(out).size()));
  return out;
}

std::string SingleByte(const std::string& text) {
  char out[256];
  CUtil::Utf8ToSingleByte(out, text.c_str(), static_cast<int32_t>(text.size()));
  return out;
}

}  // namespace

TEST(UtilTag, DecodeUtf16) {
  using namespace std::string_literals;
  EXPECT_EQ(Decode("\xFF\xFE"
                   "A\0B\0\0\0"s),
            "AB");
  EXPECT_EQ(Decode("\xFE\xFF"
                   "\0A\0B\0\0"s),
            "AB");
  EXPECT_EQ(Decode("\xFF\xFE"
                   "\xE9\0t\0"s),
            "\xC3\xA9t");  // é as UTF-8
  EXPECT_EQ(Decode("\xFF\xFE"
                   "\x3D\xD8\x00\xDE\0\0"s),
            "\xF0\x9F\x98\x80");  // a surrogate pair
  EXPECT_EQ(Decode("\xFF\xFE"
                   "\x3D\xD8"
                   "A\0"s),
            "?A");                         // a lone surrogate
  EXPECT_EQ(Decode("A\0B\0\0\0"s), "AB");  // no mark, but zero bytes: UTF-16 little-endian
}

TEST(UtilTag, DecodeUtf8StaysUtf8) {
  // Blanks and control bytes around the text are trimmed while the two-byte letter inside stays
  // whole; the next case shows a newline ends the text.
  EXPECT_EQ(Decode("\x03  Caf\xC3\xA9 \xC2\xA0"), "Caf\xC3\xA9");
  EXPECT_EQ(Decode("Mic\nignored"), "Mic");
  EXPECT_EQ(Decode("Caf\xE9"), "Cafe");  // an 8-bit byte that is not UTF-8
  EXPECT_EQ(Decode(""), "");
}

TEST(UtilTag, Utf8ToSingleByte) {
  EXPECT_EQ(SingleByte("\xC3\xA9"), "\xE9");
  EXPECT_EQ(SingleByte("\xE2\x82\xAC"
                       "5"),
            "\x80"
            "5");
  // A two-byte blank between letters becomes a plain space, and blanks at both ends are dropped.
  EXPECT_EQ(SingleByte(" a\xC2\xA0"
                       "b "),
            "a b");
  // A control byte ends the text, as a character without a single-byte form does below.
  EXPECT_EQ(SingleByte("ab\x7F"
                       "cd"),
            "ab");
  EXPECT_EQ(SingleByte("ab\xC4\x80"
                       "cd"),
            "ab");  // a character that gives 0 ends the text
  EXPECT_EQ(SingleByte(""), "");
}

TEST(UtilTag, UpperTransliterate) {
  char out[64];
  EXPECT_EQ(CUtil::UpperTransliterate("media player", out), 12);
  EXPECT_STREQ(out, "MEDIA PLAYER");
  CUtil::UpperTransliterate("\xE9t\x01\x80\xDF", out);
  EXPECT_STREQ(out, "eT_ES");
  char same[] = "abc\xD7";
  // Input and output may be the same buffer.
  CUtil::UpperTransliterate(same, same);
  EXPECT_STREQ(same, "ABCx");
}
