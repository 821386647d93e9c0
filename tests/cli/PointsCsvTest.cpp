// The points CSV of a measurement cut short: the points before the cut, then
// the line that says why; a whole measurement has every point and no note.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/phonometrica/CPointsCsv.h"
#include "curve/ResponseCurve.h"

namespace {

std::string Written(const ResponseCurve& curve, const CPointsCsv::CCut* cut) {
  FILE* stream = std::tmpfile();
  EXPECT_NE(stream, nullptr);
  EXPECT_TRUE(CPointsCsv::Write(stream, 20, 20000, curve, cut));
  std::rewind(stream);
  std::string text;
  for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream))
    text += static_cast<char>(c);
  std::fclose(stream);
  return text;
}

TEST(PointsCsv, ACutMeasurementKeepsThePointsBeforeTheCutAndSaysWhy) {
  ResponseCurve curve;
  for (const double level : {-10.0, -11.0, -312.0, -312.0})
    curve.AddPoint(level);
  const CPointsCsv::CCut atTwo{2, "The sound stopped at 0.0 s"};
  const CPointsCsv::CCut pastTheEnd{9, "The sound server stopped"};
  const struct {
    const CPointsCsv::CCut* cut;
    const char* expected;
  } cases[] = {
      {nullptr, "index,frequency_hz,level_db\n0,20.000000,-10\n1,20.138633,-11\n2,20.278228,-312\n3,20.418790,-312\n"},
      {&atTwo,
       "index,frequency_hz,level_db\n0,20.000000,-10\n1,20.138633,-11\n# cut short: The sound stopped at 0.0 s\n"},
      {&pastTheEnd,
       "index,frequency_hz,level_db\n0,20.000000,-10\n1,20.138633,-11\n2,20.278228,-312\n3,20.418790,-312\n"
       "# cut short: The sound server stopped\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Written(curve, c.cut), c.expected);
  }
}

}  // namespace
