#include "tests/common/TempDir.h"
#include "tracer/CCalibrationFileCheck.h"

#include <gtest/gtest.h>

#include <string>

TEST(CalibrationFileCheck, ClassifiesLines)
{
    struct Case
    {
        std::string line;
        int expected;
    };
    const std::string comment62(62, '#');
    const Case cases[] = {
        {"20.0000 -30.00\n", 15},          // own, longest form
        {"20.0000  0.12\n", 14},           // own, blank in place of the sign
        {"20000.0  20.00", 14},            // the end of the text ends the line
        {"20.0000 -30.0\n", -14},          // one decimal
        {"19.9999 -1.00\n", -14},          // below 20 Hz
        {"20.0000 -31.00\n", -15},         // below -30 dB
        {"20 -2.1\n", -8},                 // frequency of two characters
        {"1000.00  5.00 extra\n", -20},    // longer than a line of ours
        {" 20.0000 -1.00\n", 15},          // leading blank: neutral
        {"Freq dB\n", 8},                  // header: neutral
        {"\n", 1},
        {comment62 + "\n", 0},             // 63 characters: cannot be judged
        {"20.0000\n", 0},                  // no level token
    };
    for (const Case& test : cases)
        EXPECT_EQ(CCalibrationFileCheck::ClassifyCalibrationLine(test.line.c_str()), test.expected) << test.line;
}

TEST(CalibrationFileCheck, JudgesWholeFiles)
{
    TempDir dir;
    struct Case
    {
        const char* name;
        std::string content;
        int expected;
    };
    const Case cases[] = {
        {"own.txt", "20.0000  0.12\r\n1000.00 -3.50\r\n20000.0  0.12\r\n", 0},
        {"blank-led.txt", " 20 -2.1\n 100 1.5\n", 0},
        {"foreign.txt", "20.0000  0.12\r\n20 -2.1\r\n", 1},
        {"comment.txt", std::string(62, 'x') + "\n20 -2.1\n", -1},
        {"huge.txt", std::string(128001, '\n'), -1},
        {"limit.txt", std::string(128000, '\n'), 0},
    };
    for (const Case& test : cases)
    {
        TempDir::WriteFile(dir.Path(test.name), test.content);
        EXPECT_EQ(CCalibrationFileCheck::CheckOwnCalibrationFile(dir.Path(test.name).c_str()), test.expected)
            << test.name;
    }
    EXPECT_EQ(CCalibrationFileCheck::CheckOwnCalibrationFile(dir.Path("missing.txt").c_str()), -1);
    TempDir::WriteFile(dir.Path("bad?.txt"), "20 -2.1\n");
    EXPECT_EQ(CCalibrationFileCheck::CheckOwnCalibrationFile(dir.Path("bad?.txt").c_str()), -1);
}
