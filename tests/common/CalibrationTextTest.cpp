#include "common/CalibrationText.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace std::string_literals;

TEST(CalibrationLine, ParsingRules)
{
    struct Case { std::string line; int32_t consumed; double frequency; double level; };
    const std::string longLine = "1000 2.5" + std::string(70, ' ') + "x\n";
    const Case cases[] = {
        {"20 -2.5\n", 8, 20.0, -2.5},
        {"1000,5 3.2\n", 11, 1000.0, 5.0},            // the comma separates tokens
        {"1000\t-1.25\t-12.0\n", 17, 1000.0, -1.25},  // a third column (phase) is ignored
        {"1e3;4\n", 6, 1000.0, 4.0},
        {"1000Hz 2dB\n", 11, 1000.0, 2.0},
        {".5 1\n", 5, 0.5, 1.0},
        {"Freq SPL\n", 9, 0.0, 0.0},                 // header
        {"-5 20\n", 6, 0.0, 0.0},                     // a sign first: skipped
        {" 20 1\n", 6, 0.0, 0.0},                     // a space first: skipped
        {"\n", 1, 0.0, 0.0},
        {"20000\n", -1, 20000.0, 0.0},                // no level: keeps the point, ends the file
        {"20000   \n", -1, 20000.0, 0.0},
        {"20000 1.2", 9, 20000.0, 1.2},               // last line without a line feed
        {"20 x\n", 5, 20.0, 0.0},                     // a level token that is no number
        {"20\xB0" " 3\n", 6, 20.0, 3.0},              // 0xB0 stands for a letter: part of the token
        {"20\xA0" "3\n", 5, 20.0, 3.0},               // 0xA0 stands for a space: a separator
        {longLine, 63, 1000.0, 2.5},                  // segments hold at most 63 characters
        {"", -1, 0.0, 0.0},                           // the end of the text ends the file
    };
    for (const Case& c : cases) {
        double frequency = -1.0;
        double level = -1.0;
        EXPECT_EQ(ParseCalibrationLine(c.line.c_str(), frequency, level), c.consumed) << c.line;
        EXPECT_DOUBLE_EQ(frequency, c.frequency) << c.line;
        EXPECT_DOUBLE_EQ(level, c.level) << c.line;
    }
}

TEST(CalibrationLine, PointsOfAWholeText)
{
    double logFrequency[4];
    double level[4];
    EXPECT_EQ(ParseCalibrationPoints("Freq SPL\n20 -2.5\n1000 0\n20000 1.2", logFrequency, level, 4), 3);
    EXPECT_DOUBLE_EQ(logFrequency[0], std::log10(20.0));
    EXPECT_DOUBLE_EQ(level[2], 1.2);
    // A line without a level ends the text; the capacity ends it too.
    EXPECT_EQ(ParseCalibrationPoints("20 1\n30\n40 2\n", logFrequency, level, 4), 2);
    EXPECT_EQ(ParseCalibrationPoints("1 1\n2 2\n3 3\n4 4\n5 5\n", logFrequency, level, 4), 4);
    EXPECT_DOUBLE_EQ(level[3], 4.0);
}

TEST(CalibrationText, ReadsMakersLayouts)
{
    TempDir dir;
    struct Case { std::string content; std::vector<double> levels; };
    const Case cases[] = {
        {"\"Sens Factor =-1.23dB, SERNO: 1234\"\r\n20\t-0.5\r\n1000\t0.0\r\n20000\t1.5\r\n", {-0.5, 0.0, 1.5}},
        {"* Freq(Hz) SPL(dB) Phase(deg)\n20 -0.5 -10.2\n1000 0.0 0.0\n", {-0.5, 0.0}},
        {"\xEF\xBB\xBF" "20 -0.5\n1000 0.25\n", {-0.5, 0.25}},  // byte-order mark before a data line
        {"20 -0.5\n\0" "1000 7\n"s, {-0.5}},                    // a NUL ends the text
        {"20 1\r5\n", {1.0}},                                   // a lone CR stays a separator
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write("mic.txt", c.content);
        std::string text;
        ASSERT_TRUE(ReadCalibrationText(path.c_str(), text));
        EXPECT_EQ(text.find('\r' + "\n"s), std::string::npos);
        double logFrequency[8];
        double level[8];
        const int32_t n = ParseCalibrationPoints(text.c_str(), logFrequency, level, 8);
        EXPECT_EQ(std::vector<double>(level, level + n), c.levels) << c.content;
    }
}

TEST(CalibrationText, RefusesFilesOutsideTheLimits)
{
    TempDir dir;
    std::string text;
    EXPECT_FALSE(ReadCalibrationText(dir.Write("empty.txt", "").c_str(), text));
    EXPECT_FALSE(ReadCalibrationText(dir.Write("big.txt", std::string(128001, '1')).c_str(), text));
    EXPECT_TRUE(ReadCalibrationText(dir.Write("max.txt", std::string(128000, '1')).c_str(), text));
    EXPECT_FALSE(ReadCalibrationText(dir.Write("a?b.txt", "20 1\n").c_str(), text));
    EXPECT_FALSE(ReadCalibrationText((dir / "missing.txt").c_str(), text));
}
