#pragma once
// Finds a device by name the way stored device names are matched: equal
// without regard to letter case, failing that the first name that contains
// the wanted text without regard to case.

#include <cstdint>

class CDeviceChoice {
 public:
  // Index into `names` (count entries of `stride` bytes), -1 when none
  // matches. `lastEqual`: of several equal names take the last (outputs).
  static int32_t Find(const char* names, int32_t stride, int32_t count, const char* wanted, bool lastEqual);
};
