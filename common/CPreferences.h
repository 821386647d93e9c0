#pragma once
// The preferences store shared by Phonometrica and Curvitrace: the "Preferences"
// group of the QZ/Phonometrica settings ($XDG_CONFIG_HOME/QZ/Phonometrica.conf).
// Text values are read with a default that is written back when the stored
// value is missing, longer than 127 bytes or blank; numbers are "%lf" texts.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/CPreferenceStore.h"

class QSettings;

class CPreferences : public CPreferenceStore {
 public:
  CPreferences();
  ~CPreferences() override;
  CPreferences(const CPreferences&) = delete;
  CPreferences& operator=(const CPreferences&) = delete;

  bool Open();
  bool IsOpen() const { return m_settings != nullptr; }

  using CPreferenceStore::GetString;
  void GetString(char* destination, int32_t capacity, const char* name, const char* defaultText) override;
  double GetDouble(double defaultValue, const char* name);
  void SetString(const char* text, const char* name) override;
  void SetDouble(double value, const char* name);

  // The 32-bit integer values (AudioInGain, Volume). GetInt32 is false when
  // the store is closed or the value is missing or not an integer.
  bool GetInt32(const char* name, int32_t& value);
  bool SetInt32(int32_t value, const char* name);

 private:
  std::unique_ptr<QSettings> m_settings;
};
