#pragma once
// The text values of the preferences, as the calibration list and the data
// directories read them: the window passes its preferences store, the command
// line a read-only view of the same file.
#include <cstddef>
#include <cstdint>

class CPreferenceStore {
 public:
  static constexpr int32_t kReadCapacity = 128;  // bytes of a stored text, NUL included

  virtual ~CPreferenceStore() = default;

  // The stored text of name, or defaultText (which a writable store keeps)
  // when it is missing or blank.
  virtual void GetString(char* destination, int32_t capacity, const char* name, const char* defaultText) = 0;
  virtual void SetString(const char* text, const char* name) = 0;

  template <size_t N>
  void GetString(char (&destination)[N], const char* name, const char* defaultText) {
    static_assert(N <= static_cast<size_t>(INT32_MAX));
    GetString(destination, static_cast<int32_t>(N), name, defaultText);
  }

 protected:
  // Copies a stored text (present: the value exists) into destination, keeping
  // the whole UTF-8 characters that fit. False when it counts as absent: missing,
  // longer than 127 bytes or blank; destination then holds nothing useful.
  static bool CopyStored(bool present, const char* text, int32_t length, char* destination, int32_t capacity);
};
