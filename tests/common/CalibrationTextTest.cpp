/*
 * Checks the calibration-text readers against concrete inputs. ParseCalibrationLine reports the
 * bytes one line uses and the point it holds, if any. ParseCalibrationPoints fills log10-frequency
 * and level arrays up to a capacity. ReadCalibrationText loads a file within size limits with CR
 * LF pairs removed. CCalibrationPoints and CalibrationFileProblem build on these to give sorted
 * points or a message saying why a file cannot be used.
 */
#include "common/CalibrationText.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;

TEST(CalibrationLine, ParsingRules) {
  // consumed counts the line's bytes including its line feed, and -1 marks the end of the text; a
  // frequency and level of 0 mean the line gave no point.
  struct Case {
    std::string line;
    int32_t consumed;
    double frequency;
    double level;
  };
  // 8 bytes of "1000 2.5", 70 spaces, the x and the line feed make 80, the count the case expects.
  const std::string longLine = "1000 2.5" + std::string(70, ' ') + "x\n";
  const Case cases[] = {
      {"20 -2.5\n", 8, 20.0, -2.5},
      {"1000,5,3.2\n", 11, 1000.0, 5.0},            // with commas alone, the comma separates tokens
      {"1000,5 3.2\n", 11, 1000.5, 3.2},            // beside a space it is a decimal comma
      {"1000\t-1.25\t-12.0\n", 17, 1000.0, -1.25},  // a third column (phase) is ignored
      {"1e3;4\n", 6, 1000.0, 4.0},
      {"1000Hz 2dB\n", 11, 1000.0, 2.0},
      {".5 1\n", 5, 0.5, 1.0},
      {"Freq SPL\n", 9, 0.0, 0.0},  // header
      {"-5 20\n", 6, 0.0, 0.0},     // a sign first: skipped
      {" 20 1\n", 6, 20.0, 1.0},    // leading blanks are skipped
      {"*20 1\n", 6, 0.0, 0.0},     // a comment mark first: no point
      {"\n", 1, 0.0, 0.0},
      {"20000\n", 6, 0.0, 0.0},  // no level: no point, reading goes on
      {"20000   \n", 9, 0.0, 0.0},
      {"20000 1.2", 9, 20000.0, 1.2},  // last line without a line feed
      {"20 x\n", 5, 0.0, 0.0},         // a level token that is no number
      {"20\xB0"
       " 3\n",
       6, 20.0, 3.0},  // 0xB0 stands for a letter: part of the token
      {"20\xA0"
       "3\n",
       5, 20.0, 3.0},               // 0xA0 stands for a space: a separator
      {longLine, 80, 1000.0, 2.5},  // a long line is read whole
      {"", -1, 0.0, 0.0},           // the end of the text ends the file
  };
  for (const Case& c : cases) {
    // Both start at -1, so the expected zeros prove the parser writes its outputs even for lines
    // that give no point.
    double frequency = -1.0;
    double level = -1.0;
    EXPECT_EQ(ParseCalibrationLine(c.line.c_str(), frequency, level), c.consumed) << c.line;
    EXPECT_DOUBLE_EQ(frequency, c.frequency) << c.line;
    EXPECT_DOUBLE_EQ(level, c.level) << c.line;
  }
}

TEST(CalibrationLine, PointsOfAWholeText) {
  double logFrequency[4];
  double level[4];
  // The header line gives no point, so three points are stored; level[2] is 1.2, from a last line
  // with no line feed.
  EXPECT_EQ(ParseCalibrationPoints("Freq SPL\n20 -2.5\n1000 0\n20000 1.2", logFrequency, level, 4), 3);
  EXPECT_DOUBLE_EQ(logFrequency[0], std::log10(20.0));
  EXPECT_DOUBLE_EQ(level[2], 1.2);
  // A line without a level is skipped; the capacity ends the text.
  EXPECT_EQ(ParseCalibrationPoints("20 1\n30\n40 2\n", logFrequency, level, 4), 2);
  EXPECT_DOUBLE_EQ(level[1], 2.0);
  EXPECT_EQ(ParseCalibrationPoints("1 1\n2 2\n3 3\n4 4\n5 5\n", logFrequency, level, 4), 4);
  EXPECT_DOUBLE_EQ(level[3], 4.0);
}

TEST(CalibrationText, ReadsMakersLayouts) {
  TempDir dir;
  struct Case {
    std::string content;
    std::vector<double> levels;
  };
  const Case cases[] = {
      {"\"Sens Factor =-1.23dB, SERNO: 1234\"\r\n20\t-0.5\r\n1000\t0.0\r\n20000\t1.5\r\n", {-0.5, 0.0, 1.5}},
      {"* Freq(Hz) SPL(dB) Phase(deg)\n20 -0.5 -10.2\n1000 0.0 0.0\n", {-0.5, 0.0}},
      {"\xEF\xBB\xBF"
       "20 -0.5\n1000 0.25\n",
       {-0.5, 0.25}},  // byte-order mark before a data line
      {"20 -0.5\n\0"
       "1000 7\n"s,
       {-0.5}},              // a NUL ends the text
      {"20 1\r5\n", {1.0}},  // a lone CR stays a separator
  };
  // Every case rewrites the same file name in the one directory.
  for (const Case& c : cases) {
    const std::string path = dir.Write("mic.txt", c.content);
    std::string text;
    ASSERT_TRUE(ReadCalibrationText(path.c_str(), text));
    // '\r' + "\n"s builds the two-byte CR LF string, which must never remain in the text read.
    EXPECT_EQ(text.find('\r' + "\n"s), std::string::npos);
    double logFrequency[8];
    double level[8];
    const int32_t n = ParseCalibrationPoints(text.c_str(), logFrequency, level, 8);
    EXPECT_EQ(std::vector<double>(level, level + n), c.levels) << c.content;
  }
}

// 128000 bytes are accepted and 128001 refused; an empty file is refused; '?' is allowed in a
// name.
TEST(CalibrationText, RefusesFilesOutsideTheLimits) {
  TempDir dir;
  std::string text;
  EXPECT_FALSE(ReadCalibrationText(dir.Write("empty.txt", "").c_str(), text));
  EXPECT_FALSE(ReadCalibrationText(dir.Write("big.txt", std::string(128001, '1')).c_str(), text));
  EXPECT_TRUE(ReadCalibrationText(dir.Write("max.txt", std::string(128000, '1')).c_str(), text));
  EXPECT_TRUE(ReadCalibrationText(dir.Write("a?b.txt", "20 1\n").c_str(), text));  // a valid Linux name
  EXPECT_FALSE(ReadCalibrationText((dir / "missing.txt").c_str(), text));
}

namespace {

// Prepends FE FF (big-endian) or FF FE, then widens each ASCII byte with a zero byte, so 'A'
// becomes 00 41 or 41 00.
std::string Utf16(const std::string& ascii, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) {
    out.push_back(bigEndian ? '\0' : c);
    out.push_back(bigEndian ? c : '\0');
  }
  return out;
}

// Frequencies run 5, 10, ... 5*count, with levels +k for odd k and -k for even k; for 3000 the
// last line is "15000 -3000".
std::string ManyPoints(int count) {
  std::string text;
  for (int k = 1; k <= count; ++k)
    text += std::to_string(k * 5) + " " + std::to_string(k % 2 == 0 ? -k : k) + "\n";
  return text;
}

}  // namespace

// One small file per layout a user may bring: the points read (frequency in Hz,
// level in dB, sorted by frequency), or none when the file must be refused.
TEST(CalibrationText, ReadsEachLayout) {
  using Points = std::vector<std::pair<double, double>>;
  // An empty points list means the file must be refused with NoPoints.
  struct Case {
    const char* name;
    std::string content;
    Points points;
  };
  const Points two = {{20.0, -1.5}, {1000.0, 0.5}};
  const Case cases[] = {
      {"utf16le", Utf16("Freq\tdB\r\n20\t-1.5\r\n1000\t0.5\r\n", false), two},
      {"utf16be", Utf16("20 -1.5\n1000 0.5\n", true), two},
      {"leading-blanks", "  20 -1.5\n\t1000 0.5\n", two},
      {"quoted-csv", "\"Freq\",\"dB\"\n\"20\",\"-1.5\"\n\"1000\",\"0.5\"\n", two},
      {"plus-signs", "+20 -1.5\n+1000 +0.5\n", two},
      {"cr-only", "Freq dB\r20 -1.5\r1000 0.5\r", two},
      {"comma-semicolon", "Freq;dB\n20;-1,5\n1000,5;0,5\n", {{20.0, -1.5}, {1000.5, 0.5}}},
      {"comma-tab", "20,5\t-1,5\n1000\t0,5\n", {{20.5, -1.5}, {1000.0, 0.5}}},
      {"comma-space", "20,5 -1,5\n", {{20.5, -1.5}}},
      {"comma-quoted", "\"20,5\",\"-1,5\"\n", {{20.5, -1.5}}},
      {"comma-separated", "20,-1.5\n1000,0.5\n", two},
      {"comma-separated-integers", "20,5\n1000,3\n", {{20.0, 5.0}, {1000.0, 3.0}}},
      {"comma-separated-note", "20,-1.5,good fit\n1000,3, a note\n", {{20.0, -1.5}, {1000.0, 3.0}}},
      {"long-header",
       std::string(80, '*') + "\n" + "Measured at 1 m, 94 dB SPL, " + std::string(50, '-') +
           " 2024\n20 -1.5\n1000 0.5\n",
       two},
      {"long-data-line", "20 -1.5" + std::string(70, ' ') + "x\n1000 0.5\n", two},
      {"digit-headers", "2024-05-01 calibrated\n94 dB SPL\n20 -1.5\n500\n1000 0.5\n", two},
      {"commented-data", "* 20 5\n# 100 3\n; 200 1\n20 -1.5\n1000 0.5\n", two},
      {"nan-inf", "20 -1.5\n100 nan\n200 -inf\ninf 3\n1000 0.5\n", two},
      {"unsorted", "1000 0.5\n20 -1.5\n100 1\n", {{20.0, -1.5}, {100.0, 1.0}, {1000.0, 0.5}}},
      {"decreasing", "20000 1\n1000 0.5\n20 -1.5\n", {{20.0, -1.5}, {1000.0, 0.5}, {20000.0, 1.0}}},
      {"equal-frequencies", "1000 2\n20 -1.5\n1000 3\n", {{20.0, -1.5}, {1000.0, 2.0}, {1000.0, 3.0}}},
      {"header-only", "Frequency (Hz)\tLevel (dB)\n", {}},
      {"notes", "Bought in 2019.\nCalibrated at the factory.\n", {}},
      {"frequencies-only", "20\n1000\n20000\n", {}},
      {"binary",
       "\x7f"
       "ELF\x02\x01\x01\x00\x00\x03\x00>\x00"s,
       {}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.Write(std::string(c.name) + ".txt", c.content);
    CCalibrationPoints read;
    // The frequencies are taken back out of log10 only for the size check; the exact comparison
    // below uses the stored log10 values.
    const auto result = read.Read(path.c_str());
    Points points;
    for (int32_t i = 0; i < read.Count(); ++i)
      points.emplace_back(std::pow(10.0, read.LogFrequency(i)), read.Level(i));
    if (c.points.empty()) {
      EXPECT_EQ(result, CCalibrationPoints::EResult::NoPoints) << c.name;
      EXPECT_EQ(CalibrationFileProblem(path.c_str()), "no calibration points in " + path) << c.name;
      continue;
    }
    ASSERT_EQ(result, CCalibrationPoints::EResult::Read) << c.name;
    ASSERT_EQ(points.size(), c.points.size()) << c.name;
    for (size_t i = 0; i < points.size(); ++i) {
      // The stored value must equal std::log10 of the expected frequency exactly, so the reader
      // may add no other rounding.
      EXPECT_EQ(read.LogFrequency(static_cast<int32_t>(i)), std::log10(c.points[i].first)) << c.name << " point " << i;
      EXPECT_EQ(read.Level(static_cast<int32_t>(i)), c.points[i].second) << c.name << " point " << i;
    }
    EXPECT_EQ(CalibrationFileProblem(path.c_str()), "") << c.name;
  }
}

TEST(CalibrationText, KeepsEveryPointOfALongFile) {
  TempDir dir;
  const std::string text = ManyPoints(3000);
  // The text must fit the size limit, so this case tests only the point count.
  ASSERT_LE(text.size(), size_t(calibration_text::kMaxFileSize));
  CCalibrationPoints read;
  ASSERT_EQ(read.Read(dir.Write("long.frd", text).c_str()), CCalibrationPoints::EResult::Read);
  ASSERT_EQ(read.Count(), 3000);
  EXPECT_EQ(read.Level(2999), -3000.0);
  // log10(15000) is the last point's frequency, so LevelAt returns its level of -3000.
  EXPECT_EQ(read.LevelAt(std::log10(15000.0)), -3000.0);
  // The smallest point lines that fit the size limit all count.
  std::string smallest;
  // Each "1 1" line takes 4 bytes, and lines are added while they still fit the limit; the reader
  // keeps exactly kMaxPoints of them.
  while (smallest.size() + 4 <= size_t(calibration_text::kMaxFileSize))
    smallest += "1 1\n";
  ASSERT_EQ(read.Read(dir.Write("smallest.txt", smallest).c_str()), CCalibrationPoints::EResult::Read);
  EXPECT_EQ(read.Count(), calibration_text::kMaxPoints);
}

TEST(CalibrationText, SaysWhyAFileCannotBeUsed) {
  TempDir dir;
  const std::string missing = dir / "missing.txt";
  const std::string empty = dir.Write("empty.txt", "");
  const std::string big = dir.Write("big.txt", std::string(128001, '1'));
  const std::string fifo = dir / "fifo.txt";
  // mkfifo creates a named pipe here, so the check must refuse it by its type without opening it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::pair<std::string, std::string> cases[] = {
      {missing, "cannot read the calibration file " + missing + ": No such file or directory"},
      {empty, "cannot read the calibration file " + empty + ": it is empty"},
      {big, "cannot read the calibration file " + big + ": it is larger than 128000 bytes"},
      {dir.Path(), "cannot read the calibration file " + dir.Path() + ": it is a directory"},
      // A FIFO is refused without being opened, so nothing waits for a writer.
      {fifo, "cannot read the calibration file " + fifo + ": it is not a regular file"},
  };
  // Each message names the path, and after the colon gives either the system's error text or the
  // reason found.
  for (const auto& [path, message] : cases)
    EXPECT_EQ(CalibrationFileProblem(path.c_str()), message);
}
