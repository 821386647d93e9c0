/*
 * Matches a wanted name against a flat table of fixed-stride names: first an equal name without
 * regard to case, the first or the last of several as lastEqual says, otherwise the first name
 * that contains it.
 */
#include "cli/phonometrica/CDeviceChoice.h"

#include "common/CUtil.h"

int32_t CDeviceChoice::Find(const char* names, int32_t stride, int32_t count, const char* wanted, bool lastEqual) {
  int32_t equal = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (CUtil::CompareNoCase(names + i * stride, wanted) == 0) {
      equal = i;
      if (!lastEqual) {
        break;
      }
    }
  }
  if (equal >= 0) {
    return equal;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (CUtil::FindNoCase(names + i * stride, wanted) != nullptr) {
      return i;
    }
  }
  return -1;
}
