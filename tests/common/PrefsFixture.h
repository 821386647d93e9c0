#pragma once
// Each test gets its own, empty preferences file under a temporary
// XDG_CONFIG_HOME.
#include "common/CPreferences.h"
#include "tests/common/TempDir.h"

#include <QSettings>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>

class PrefsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", m_config.Path().c_str(), 1);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(m_config.Path()));
    ASSERT_TRUE(m_prefs.Open());
  }

  // What another program (or a later run) reads from the store.
  QString Stored(const char* name) const {
    QSettings settings("QZ", "Phonometrica");
    return settings.value(QString("Preferences/") + name).toString();
  }
  void Store(const char* name, const QVariant& value) const {
    QSettings settings("QZ", "Phonometrica");
    settings.setValue(QString("Preferences/") + name, value);
  }

  TempDir m_config;
  CPreferences m_prefs;
};
