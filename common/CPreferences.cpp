#include "common/CPreferences.h"
#include "common/CClassicLocale.h"
#include "common/CUtil.h"

#include <QSettings>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kOrganisation = "QZ";
constexpr const char* kApplication = "Phonometrica";
constexpr const char* kGroup = "Preferences/";
constexpr int32_t kNumberTextSize = 1024;

QString Key(const char* name) { return QString::fromLatin1(kGroup) + QString::fromUtf8(name); }

// "%lf" text of a number, with a '.' whatever the desktop's locale.
void FormatNumber(char* text, size_t size, double value) {
  CClassicLocale classic;
  snprintf(text, size, "%lf", value);
}

}  // namespace

CPreferences::CPreferences() = default;

CPreferences::~CPreferences() {
  if (m_settings) m_settings->sync();
}

bool CPreferences::Open() {
  auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                              QString::fromLatin1(kOrganisation), QString::fromLatin1(kApplication));
  // Writing the store proves that it can be created and written.
  settings->sync();
  if (settings->status() != QSettings::NoError || !settings->isWritable()) return false;
  m_settings = std::move(settings);
  return true;
}

void CPreferences::GetString(char* destination, int32_t capacity, const char* name, const char* defaultText) {
  if (!m_settings || destination == nullptr || name == nullptr || capacity <= 0) return;
  const QVariant stored = m_settings->value(Key(name));
  const QByteArray text = stored.toString().toUtf8();
  if (CopyStored(stored.isValid(), text.constData(), static_cast<int32_t>(text.size()), destination, capacity)) return;
  CUtil::CopyText(destination, capacity, defaultText);
  // A blank value reads as absent; rewriting the same blank at every start
  // would cost a write and a flush to the disk each time.
  if (stored.isValid() && stored.toString() == QString::fromUtf8(destination)) return;
  SetString(destination, name);
}

double CPreferences::GetDouble(double defaultValue, const char* name) {
  if (!m_settings) return 0.0;
  char defaultText[kNumberTextSize];
  FormatNumber(defaultText, sizeof defaultText, defaultValue);
  char text[kNumberTextSize] = {};
  GetString(text, name, defaultText);
  if (text[0] == '\0') return defaultValue;
  double value = 0.0;
  CClassicLocale classic;
  if (sscanf(text, "%lf", &value) != 1) value = 0.0;
  return value;
}

void CPreferences::SetString(const char* text, const char* name) {
  if (!m_settings || name == nullptr) return;
  // The whole text is stored: a UTF-8 path must not be cut at its first accent.
  m_settings->setValue(Key(name), QString::fromUtf8(text != nullptr ? text : ""));
  m_settings->sync();
}

void CPreferences::SetDouble(double value, const char* name) {
  char text[kNumberTextSize];
  FormatNumber(text, sizeof text, value);
  SetString(text, name);
}

bool CPreferences::GetInt32(const char* name, int32_t& value) {
  if (!m_settings || name == nullptr) return false;
  const QVariant stored = m_settings->value(Key(name));
  bool ok = false;
  const int read = stored.toString().trimmed().toInt(&ok);
  if (!stored.isValid() || !ok) return false;
  value = static_cast<int32_t>(read);
  return true;
}

bool CPreferences::SetInt32(int32_t value, const char* name) {
  if (!m_settings || name == nullptr) return false;
  m_settings->setValue(Key(name), static_cast<int>(value));
  m_settings->sync();
  return m_settings->status() == QSettings::NoError;
}
