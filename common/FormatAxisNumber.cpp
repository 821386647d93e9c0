/*
 * Rounded integers print whole, or in exponent form when too wide; other values go through %g,
 * whose precision drops until the text fits the width.
 */
#include "common/FormatAxisNumber.h"
#include "common/CClassicLocale.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

constexpr int kMaxExponent = 10;  // an int32 has at most 10 digits
constexpr int kTextSize = 520;

int32_t RoundHalfAway(double x) {
  if (!std::isfinite(x)) return 0;
  const double r = std::round(x);
  if (r >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

// Drops one digit per step, truncating rather than rounding: 1234567 at width 5 gives 123456e1,
// 12345e2, 1234e3, then 123e4; after ten steps the last text stands even if too long.
std::string ExponentForm(int32_t n, int width) {
  std::string text;
  int64_t scaled = n;
  for (int k = 1; k <= kMaxExponent; ++k) {
    scaled /= 10;
    text = std::to_string(scaled) + "e" + std::to_string(k);
    if (static_cast<int>(text.size()) <= width) break;
  }
  return text;
}

}  // namespace

std::string FormatAxisNumber(double value, int width) {
  const int32_t n = RoundHalfAway(value);
  const std::string digits = std::to_string(n);
  const int length = static_cast<int>(digits.size());
  // digits then holds the minus sign, so one more character is allowed.
  if (value < 0.0) width = width + 1;

  // Fewer than two spare characters leave no room for a point and a decimal.
  if (value == std::trunc(value) || length > width - 2) return length <= width ? digits : ExponentForm(n, width);

  CClassicLocale classic;
  char text[kTextSize];
  int precision = width - 2;
  snprintf(text, sizeof text, "%.*g", precision, value);
  while (static_cast<int>(std::string(text).size()) > width && precision > 1) {
    --precision;
    snprintf(text, sizeof text, "%.*g", precision, value);
  }
  return text;
}
