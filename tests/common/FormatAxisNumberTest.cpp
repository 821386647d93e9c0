/*
 * Checks FormatAxisNumber against a table of value, width and expected text. The cases cover
 * negatives, zero, fractions, rounding up, and values too large for the width, which are written
 * with an e3 suffix.
 */
#include "common/FormatAxisNumber.h"

#include <gtest/gtest.h>

TEST(FormatAxisNumber, Labels) {
  struct Case {
    double value;
    int width;
    const char* text;
  };
  const Case cases[] = {
      {-90.0, 8, "-90"},
      {20000.0, 6, "20000"},
      {1234567.0, 6, "1234e3"},
      {31.5, 6, "31.5"},
      {22.5, 6, "22.5"},
      {0.0012345, 6, "0.0012"},
      {0.0, 8, "0"},
      {-6.0, 8, "-6"},
      {200000.0, 6, "200000"},
      {2000000.0, 6, "2000e3"},
      {99999.5, 6, "100000"},
      {-1234567.0, 6, "-1234e3"},
      {123.45, 6, "123.5"},
      {1234.5, 6, "1234"},
      {-0.5, 8, "-0.5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatAxisNumber(c.value, c.width), c.text) << c.value << " width " << c.width;
}
