#include "common/CUtil.h"
#include "tests/common/PrefsFixture.h"

#include <QFile>

#include <string>

using Preferences = PrefsFixture;

TEST_F(Preferences, StoredTextIsKeptAndWrittenToTheSharedFile) {
  m_prefs.SetString("/data/CalibFiles", "CalibFiles");
  EXPECT_TRUE(QFile::exists(QString::fromStdString(m_config / "QZ/Phonometrica.conf")));
  char text[CUtil::kPathSize];
  m_prefs.GetString(text, "CalibFiles", "default");
  EXPECT_STREQ(text, "/data/CalibFiles");
}

TEST_F(Preferences, AbsentTextsTakeTheDefaultAndWriteItBack) {
  struct Case {
    const char* stored;
  };
  // Missing, empty, blank, blank before a control byte, longer than 127 bytes.
  const std::string tooLong(130, 'a');
  const Case cases[] = {{nullptr}, {""}, {"  "}, {"  \tx"}, {tooLong.c_str()}};
  for (const Case& c : cases) {
    if (c.stored != nullptr) Store("Value", QString::fromUtf8(c.stored));
    char text[CUtil::kPathSize] = "garbage";
    m_prefs.GetString(text, "Value", "fallback");
    EXPECT_STREQ(text, "fallback") << (c.stored ? c.stored : "(missing)");
    EXPECT_EQ(Stored("Value"), "fallback");
  }
  const std::string longest(127, 'b');
  Store("Value", QString::fromStdString(longest));
  char text[CUtil::kPathSize];
  m_prefs.GetString(text, "Value", "fallback");
  EXPECT_EQ(std::string(text), longest);
}

// A stored blank that is also the default (a folder left to the program's
// choice) is read every start: it must not rewrite the file each time.
TEST_F(Preferences, BlankDefaultAlreadyStoredIsNotRewritten) {
  Store("Folder", QString());
  m_prefs.SetString("kept", "Other");
  const QString file = QSettings("QZ", "Phonometrica").fileName();
  QFile::remove(file);  // a write would bring the file back
  char text[CUtil::kPathSize] = "garbage";
  m_prefs.GetString(text, "Folder", "");
  EXPECT_STREQ(text, "");
  EXPECT_FALSE(QFile::exists(file));
}

TEST_F(Preferences, Utf8TextIsStoredWhole) {
  const char* home = "/home/Jos\xC3\xA9 M\xC3\xBCller/Phonometrica";
  m_prefs.SetString(home, "Wav");
  EXPECT_EQ(Stored("Wav"), QString::fromUtf8(home));
  char text[CUtil::kPathSize];
  m_prefs.GetString(text, "Wav", "fallback");
  EXPECT_STREQ(text, home);

  // A text that starts with a non-ASCII letter is text, not blank.
  m_prefs.SetString("\xC3\x89lectret", "MicroSelected");
  m_prefs.GetString(text, "MicroSelected", "");
  EXPECT_STREQ(text, "\xC3\x89lectret");

  // A smaller buffer keeps the whole characters that fit; the stored text and a
  // default longer than the buffer are not spilled past it.
  char small[11] = {};
  m_prefs.GetString(small, "Wav", "fallback");
  EXPECT_STREQ(small, "/home/Jos");
  EXPECT_EQ(Stored("Wav"), QString::fromUtf8(home));
  char tiny[4] = {};
  m_prefs.GetString(tiny, "Missing", "fallback");
  EXPECT_STREQ(tiny, "fal");
}

TEST_F(Preferences, Numbers) {
  EXPECT_DOUBLE_EQ(m_prefs.GetDouble(20.0, "Fmin"), 20.0);
  EXPECT_EQ(Stored("Fmin"), "20.000000");
  Store("Fmin", "abc");
  EXPECT_DOUBLE_EQ(m_prefs.GetDouble(20.0, "Fmin"), 0.0);
  Store("Fmin", "  ");
  EXPECT_DOUBLE_EQ(m_prefs.GetDouble(20.0, "Fmin"), 20.0);
  EXPECT_EQ(Stored("Fmin"), "20.000000");
  m_prefs.SetDouble(1234.5, "Fmax");
  EXPECT_EQ(Stored("Fmax"), "1234.500000");
  EXPECT_DOUBLE_EQ(m_prefs.GetDouble(20000.0, "Fmax"), 1234.5);
}

TEST_F(Preferences, Int32Values) {
  int32_t value = 99;
  EXPECT_FALSE(m_prefs.GetInt32("AudioInGain", value));
  EXPECT_EQ(value, 99);
  EXPECT_TRUE(m_prefs.SetInt32(30, "AudioInGain"));
  EXPECT_TRUE(m_prefs.GetInt32("AudioInGain", value));
  EXPECT_EQ(value, 30);
  Store("Volume", "loud");
  EXPECT_FALSE(m_prefs.GetInt32("Volume", value));
}

TEST(PreferencesClosed, NothingIsReadOrWritten) {
  CPreferences prefs;
  char text[CUtil::kPathSize] = "unchanged";
  prefs.GetString(text, "Wav", "default");
  EXPECT_STREQ(text, "unchanged");
  EXPECT_DOUBLE_EQ(prefs.GetDouble(20.0, "Fmin"), 0.0);
  int32_t value = 0;
  EXPECT_FALSE(prefs.GetInt32("Volume", value));
  EXPECT_FALSE(prefs.SetInt32(1, "Volume"));
}
