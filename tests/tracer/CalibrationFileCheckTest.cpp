#include "common/CScriptedPrompt.h"
#include "tests/common/TempDir.h"
#include "tracer/CCalibrationFileCheck.h"
#include "tracer/CTraceCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace {
constexpr int kOwn = CCalibrationFileCheck::kOwnFile;
constexpr int kForeign = CCalibrationFileCheck::kForeignFile;

std::string Utf16Le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// A file the tracer writes itself, from a smooth curve.
std::string OwnFile(const TempDir& dir) {
  auto curve = std::make_unique<CTraceCurve>();
  for (int c = 0; c < kTraceColumns; ++c)
    curve->m_rows[c] = 120 + static_cast<int>(std::lround(60.0 * std::sin(c / 90.0)));
  CScriptedPrompt prompt;
  const std::string path = dir.Path("own.txt");
  EXPECT_EQ(curve->WriteCalibrationFile(path.c_str(), prompt), 1);
  return TempDir::ReadFile(path);
}
}  // namespace

TEST(CalibrationFileCheck, ClassifiesLines) {
  struct Case {
    std::string line;
    int expected;
  };
  const Case cases[] = {
      {"20.0000 -30.00\r\n", 16},  // own, longest form
      {"20.0000  0.12\r\n", 15},   // own, blank in place of the sign
      {"20000.0  20.00\r\n", 16},
      {"20.0000  0.12\n", -14},          // a line end the tracer does not write
      {"20000.0  20.00", -14},           // no line end at all
      {"20.0000 -30.0\r\n", -15},        // one decimal
      {"19.9999 -1.00\r\n", -15},        // below 20 Hz
      {"20.0000 -31.00\r\n", -16},       // below -30 dB
      {"20 -2.1\r\n", -9},               // frequency of two characters
      {"1000.00  5.00 extra\r\n", -21},  // more than a line of ours
      {" 20.0000 -1.00\r\n", -16},       // leading blank
      {"Freq dB\r\n", -9},               // header
      {"\r\n", -2},
      {std::string(62, '#') + "\r\n", -64},
      {"20.0000\r\n", -9},  // no level
      {"", 0},
  };
  for (const Case& test : cases)
    EXPECT_EQ(CCalibrationFileCheck::ClassifyCalibrationLine(test.line.c_str()), test.expected) << test.line;
}

// Only what the tracer wrote itself may be replaced without a question: every
// other file, and every file that cannot be judged, is foreign.
TEST(CalibrationFileCheck, JudgesWholeFiles) {
  TempDir dir;
  const std::string own = OwnFile(dir);
  std::string maker = "* Maker's calibration, serial 1234\r\n";
  for (int k = 0; maker.size() <= 149000; ++k)
    maker += std::to_string(20.0 * std::pow(1000.0, k / 12000.0)) + "\t" + std::to_string(k % 7 * 0.1) + "\r\n";
  struct Case {
    const char* name;
    std::string content;
    int expected;
  };
  const Case cases[] = {
      {"own.txt", own, kOwn},
      {"own-lines.txt", "20.0000  0.12\r\n1000.00 -3.50\r\n20000.0  0.12\r\n", kOwn},
      {"large-maker.txt", maker, kForeign},
      {"utf16.txt", Utf16Le(own), kForeign},
      {"last-line-without-level.txt", own + "20000.0\r\n", kForeign},
      {"long-line.txt", std::string(63, 'x') + "\r\n" + own, kForeign},
      {"notes.txt", "Microphone bought in 2019, calibrated at the factory.\n", kForeign},
      {"blank-led.txt", " 20 -2.1\n 100 1.5\n", kForeign},
      {"mixed.txt", "20.0000  0.12\r\n20 -2.1\r\n", kForeign},
      {"lf-only.txt", "20.0000  0.12\n1000.00 -3.50\n", kForeign},
      {"going-down.txt", "1000.00 -3.50\r\n20.0000  0.12\r\n", kForeign},
      {"nul.txt", std::string("20.0000  0.12\r\n\0", 16), kForeign},
      {"huge.txt", std::string(128001, '\n'), kForeign},
      {"blank-lines.txt", std::string(128000, '\n'), kForeign},
  };
  for (const Case& test : cases) {
    TempDir::WriteFile(dir.Path(test.name), test.content);
    EXPECT_EQ(CCalibrationFileCheck::CheckOwnCalibrationFile(dir.Path(test.name).c_str()), test.expected) << test.name;
  }
  const std::string example = std::string(PHONO_EXAMPLE_CALIB_DIR) + "/Example electret capsule.txt";
  ASSERT_TRUE(std::filesystem::is_regular_file(example));
  EXPECT_EQ(CCalibrationFileCheck::CheckOwnCalibrationFile(example.c_str()), kForeign);
  EXPECT_EQ(CCalibrationFileCheck::CheckOwnCalibrationFile(dir.Path("missing.txt").c_str()), kForeign);
  TempDir::WriteFile(dir.Path("mic?.txt"), own);  // a valid Linux name, read as any other
  EXPECT_EQ(CCalibrationFileCheck::CheckOwnCalibrationFile(dir.Path("mic?.txt").c_str()), kOwn);
}
