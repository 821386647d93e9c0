#pragma once
// Compact axis label: at most width characters (one more for a negative
// value); integers as they are, too-long integers as "1234e3", other values
// with as many significant digits as fit.
#include <string>

std::string FormatAxisNumber(double value, int width);
