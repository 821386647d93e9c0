#include "common/CPreferenceStore.h"
#include "common/CUtil.h"

#include <cstring>

namespace {

// Bytes before the first control byte. Bytes of 0x80 and above are UTF-8
// text here: a name such as "Électret" must not read as blank.
int32_t TextPartLength(const char* text) {
  int32_t n = 0;
  while (static_cast<unsigned char>(text[n]) >= 0x20 && text[n] != 0x7F)
    ++n;
  return n;
}

}  // namespace

bool CPreferenceStore::CopyStored(bool present, const char* text, int32_t length, char* destination, int32_t capacity) {
  // A text that does not fit the 128-byte read reads as absent.
  if (!present || length >= kReadCapacity) return false;
  // A destination smaller than the read keeps the whole characters that fit.
  const int32_t kept = CUtil::Utf8FitLength(text, length, capacity - 1);
  memcpy(destination, text, static_cast<size_t>(kept));
  destination[kept] = '\0';
  const int32_t n = TextPartLength(destination);
  for (int32_t i = 0; i < n; ++i) {
    if (destination[i] != ' ') return true;
  }
  return false;
}
