#include "common/CUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

TEST(UtilText, Lengths)
{
    EXPECT_EQ(CUtil::TextLength(nullptr), 0);
    EXPECT_EQ(CUtil::TextLength("abc"), 3);
    EXPECT_EQ(CUtil::PrintableLength("ab\tc"), 2);
    EXPECT_EQ(CUtil::PrintableLength("ab\x7F"), 2);
    EXPECT_EQ(CUtil::PrintableLength("/home/jos\xC3\xA9"), 9);
    EXPECT_EQ(CUtil::PrintableLength(std::string(5000, 'a').c_str()), 4095);
}

TEST(UtilText, BoundedCopies)
{
    char dest[CUtil::kPathSize + 8];
    memset(dest, '#', sizeof dest);
    CUtil::CopyText(dest, std::string(600, 'a').c_str());
    EXPECT_EQ(strlen(dest), 519u);

    char text[32] = "ab";
    CUtil::AppendText(text, "cd");
    CUtil::AppendText(text, nullptr);
    EXPECT_STREQ(text, "abcd");

    char formatted[CUtil::kFormatSize];
    EXPECT_EQ(CUtil::FormatText(formatted, "%s-%d", "x", 12), 4);
    EXPECT_STREQ(formatted, "x-12");
    EXPECT_EQ(CUtil::FormatText(formatted, "%s", std::string(5000, 'b').c_str()), 5000);
    EXPECT_EQ(strlen(formatted), 4095u);
}

TEST(UtilText, CaseInsensitiveCompareAndFind)
{
    EXPECT_EQ(CUtil::CompareNoCase("Windows Audio Mapper", "WINDOWS audio MAPPER"), 0);
    EXPECT_LT(CUtil::CompareNoCase("abc", "abd"), 0);
    EXPECT_GT(CUtil::CompareNoCase("abcd", "ABC"), 0);
    EXPECT_EQ(CUtil::CompareNoCaseN("abcX", "ABCy", 3), 0);
    EXPECT_NE(CUtil::CompareNoCaseN("abcX", "ABCy", 4), 0);

    const char* text = "Built-in Audio Analog Stereo";
    EXPECT_EQ(CUtil::FindNoCase(text, "AUDIO"), text + 9);
    EXPECT_EQ(CUtil::FindNoCase(text, ""), text);
    EXPECT_EQ(CUtil::FindNoCase(text, "usb"), nullptr);
    EXPECT_EQ(CUtil::FindNoCase("ab", "abc"), nullptr);
}

TEST(UtilText, BlankAndTrim)
{
    EXPECT_TRUE(CUtil::IsBlank(""));
    EXPECT_TRUE(CUtil::IsBlank("   "));
    EXPECT_FALSE(CUtil::IsBlank(" a "));
    EXPECT_FALSE(CUtil::IsBlank("\t"));

    char out[64];
    CUtil::TrimCopy(out, 64, " \t caf\xC3\xA9 \r\n");
    EXPECT_STREQ(out, "caf\xC3\xA9");
    CUtil::TrimCopy(out, 5, "  abcdef");
    EXPECT_STREQ(out, "abc");
    CUtil::TrimCopy(out, 10, "");
    EXPECT_STREQ(out, "");
}

TEST(UtilText, ParseFrequency)
{
    struct Case { const char* text; double hz; };
    const Case cases[] = {
        {"1.4 kHz", 1400.0}, {"20 Hz", 20.0}, {"no number", 0.0}, {"2,5KHZ", 2500.0}, {"  315", 315.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CUtil::ParseFrequency(c.text), c.hz) << c.text;
}

TEST(UtilText, RoundToSignificant)
{
    struct Case { double x; double expected; };
    const Case cases[] = {
        {-0.005, 0.0}, {999.6, 1000.0}, {1234.0, std::trunc(123.4 + 0.5) / 0.1}, {12.3456, 12.3},
        {0.012345, 0.0123}, {12345.0, 12350.0}, {-84.0, -84.0}, {-6.0000001, -6.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CUtil::RoundToSignificant(c.x), c.expected) << c.x;
}

TEST(UtilText, CurrentTimeText)
{
    const std::string text = CUtil::CurrentTimeText();
    ASSERT_EQ(text.size(), 16u);
    for (size_t i : {4u, 7u, 10u, 13u})
        EXPECT_EQ(text[i], ':');
}
