/*
 * Checks how CDataDirectories picks its base and per-kind folders from the stored preferences, the
 * program's directory, its parent, an installed share folder or the user data directory. Most
 * tests also check which choices are written back to the preferences through Stored.
 * CalibrationFolders is checked for the user's folder and the example folders it lists.
 */
#include "common/CDataDirectories.h"
#include "common/CUtil.h"
#include "common/CalibrationFolders.h"
#include "tests/common/PrefsFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

class DataDirectories : public PrefsFixture {
 protected:
  // A program installed as <m_root>/bin/program.
  void SetUp() override {
    // The base SetUp runs first, so m_prefs is ready before the bin directory is made.
    PrefsFixture::SetUp();
    std::filesystem::create_directories(m_root / "bin");
  }

  // This is the bin directory itself, and it is what every constructor here receives as the
  // program location.
  std::string Exe() const { return m_root / "bin"; }

  TempDir m_root;
};

TEST_F(DataDirectories, FirstRunStoresTheDefaultsBesideTheProgram) {
  CDataDirectories dirs(m_prefs, Exe().c_str());
  EXPECT_EQ(dirs.BaseDirectory(), Exe());
  EXPECT_EQ(dirs.Resolve(CDataDirectories::kCalibFiles), Exe() + "/CalibFiles");
  EXPECT_EQ(dirs.Resolve(CDataDirectories::kWav), Exe() + "/Wav");
  // Called only for its side effect: resolving kCurves stores the Curves preference.
  dirs.Resolve(CDataDirectories::kCurves);
  EXPECT_TRUE(Stored("InstallDataDir").isEmpty());
  EXPECT_EQ(Stored("CalibFiles").toStdString(), Exe() + "/CalibFiles");
  EXPECT_EQ(Stored("Wav").toStdString(), Exe() + "/Wav");
  EXPECT_EQ(Stored("Curves").toStdString(), Exe() + "/Curves");
}

// The parent's CalibFiles holds a file and bin/CalibFiles none, so resolution returns the parent's
// folder while the stored preference keeps the bin path.
TEST_F(DataDirectories, FallsBackBesideTheProgramsParentWithoutStoringIt) {
  m_root.Write("CalibFiles/maker/mic.txt", "20 0\n");
  CDataDirectories dirs(m_prefs, Exe().c_str());
  EXPECT_EQ(dirs.Resolve(CDataDirectories::kCalibFiles), m_root / "CalibFiles");
  EXPECT_EQ(Stored("CalibFiles").toStdString(), Exe() + "/CalibFiles");
  // A stored directory that holds files wins over the fallback.
  m_root.Write("bin/CalibFiles/own.frd", "20 0\n");
  EXPECT_EQ(dirs.Resolve(CDataDirectories::kCalibFiles), Exe() + "/CalibFiles");
}

TEST_F(DataDirectories, FindsTheInstalledExamples) {
  m_root.Write("share/phonometrica/CalibFiles/Flat example.txt", "20 0\n");
  CDataDirectories dirs(m_prefs, Exe().c_str());
  EXPECT_EQ(dirs.Resolve(CDataDirectories::kCalibFiles), m_root / "share/phonometrica/CalibFiles");
}

// Both programs list the same calibration folders: the user's own (stored,
// where the files are saved) and every example folder, even while the user's
// own folder is empty and start-up's single folder would be the examples.
TEST_F(DataDirectories, CalibrationFoldersKeepTheUsersFolderAndTheExamples) {
  struct Case {
    const char* stored;  // the CalibFiles preference, "" for the first run
    std::string user;
    std::vector<std::string> examples;
  };
  m_root.Write("CalibFiles/maker/mic.txt", "20 0\n");
  m_root.Write("share/phonometrica/CalibFiles/Flat example.txt", "20 0\n");
  // Doc under the share folder holds a file but is not a calibration folder, so it must not be
  // listed among the examples.
  m_root.Write("share/phonometrica/Doc/readme.txt", "");
  const std::string beside = m_root / "CalibFiles";
  const std::string installed = m_root / "share/phonometrica/CalibFiles";
  const Case cases[] = {
      {"", Exe() + "/CalibFiles", {beside, installed}},
      {"/srv/mics", "/srv/mics", {beside, installed}},
      {"../CalibFiles", beside, {installed}},  // the user chose an example folder: listed once
  };
  for (const Case& c : cases) {
    m_prefs.SetString(c.stored, "CalibFiles");
    // The working directory moves to bin only around Find, so relative stored paths resolve from
    // there; it is restored before later cases run.
    const std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(Exe());
    const CalibrationFolders folders = CalibrationFolders::Find(m_prefs, Exe().c_str());
    std::filesystem::current_path(cwd);
    EXPECT_EQ(folders.m_user, c.user) << c.stored;
    EXPECT_EQ(folders.m_examples, c.examples) << c.stored;
    // A first run stores bin/CalibFiles; any other stored value is kept exactly as given, relative
    // or not.
    EXPECT_EQ(Stored("CalibFiles").toStdString(), *c.stored == '\0' ? Exe() + "/CalibFiles" : c.stored);
  }
}

TEST_F(DataDirectories, StoredRecordingPathFallsBackOrIsMadeAbsolute) {
  // With no files beside the program, the relative "rec/take.wav" is resolved against the working
  // directory; once m_root/Wav holds a file, that folder wins, while the preference stays
  // relative.
  m_prefs.SetString("rec/take.wav", "Wav");
  CDataDirectories dirs(m_prefs, Exe().c_str());
  EXPECT_EQ(dirs.Resolve(CDataDirectories::kWav), std::filesystem::current_path().string() + "/rec/take.wav");
  m_root.Write("Wav/old.wav", "RIFF");
  EXPECT_EQ(dirs.Resolve(CDataDirectories::kWav), m_root / "Wav");
  EXPECT_EQ(Stored("Wav"), "rec/take.wav");
}

TEST_F(DataDirectories, InstallDataDirIsTheBase) {
  m_prefs.SetString("/srv/phono", "InstallDataDir");
  CDataDirectories dirs(m_prefs, Exe().c_str());
  EXPECT_EQ(dirs.InstallDataDir(), "/srv/phono");
  EXPECT_EQ(dirs.Resolve(CDataDirectories::kGraphics), "/srv/phono/Graphics");
  EXPECT_EQ(Stored("Graphics"), "/srv/phono/Graphics");
}

TEST_F(DataDirectories, ReadOnlyProgramDirectoryUsesTheUserDataDirectory) {
  // Root ignores directory permissions; a read-only system directory serves then.
  chmod(Exe().c_str(), 0555);
  std::string exe = Exe();
  // If bin stays writable after chmod, /proc/sys is used instead; if that is writable too, the
  // test is skipped.
  if (access(exe.c_str(), W_OK) == 0) exe = "/proc/sys";
  if (access(exe.c_str(), W_OK) == 0) GTEST_SKIP() << "no read-only directory available";
  TempDir data;
  // With XDG_DATA_HOME set, the base is its Phonometrica folder; without it,
  // HOME/.local/share/Phonometrica is used, as checked at the end.
  setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
  CDataDirectories dirs(m_prefs, exe.c_str());
  EXPECT_EQ(dirs.Resolve(CDataDirectories::kCalibFiles), data / "Phonometrica/CalibFiles");
  dirs.Resolve(CDataDirectories::kWav);
  dirs.Resolve(CDataDirectories::kCurves);
  for (const char* made : {"CalibFiles", "Wav", "Curves"})  // the first file dialogs open there
    EXPECT_TRUE(std::filesystem::is_directory(data / (std::string("Phonometrica/") + made))) << made;
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(CDataDirectories(m_prefs, exe.c_str()).BaseDirectory(), "/home/someone/.local/share/Phonometrica");
}

TEST_F(DataDirectories, HelpFileSearch) {
  // No help file anywhere gives "", the Doc folder beside bin is found next, and an empty file in
  // bin is passed over until a non-empty one exists.
  EXPECT_EQ(CDataDirectories::FindHelpFile(Exe().c_str(), "Phonometrica.html"), "");
  m_root.Write("Doc/Phonometrica.html", "<html/>");
  EXPECT_EQ(CDataDirectories::FindHelpFile(Exe().c_str(), "Phonometrica.html"), Exe() + "/../Doc/Phonometrica.html");
  m_root.Write("bin/Phonometrica.html", "");  // an empty file does not count
  EXPECT_EQ(CDataDirectories::FindHelpFile(Exe().c_str(), "Phonometrica.html"), Exe() + "/../Doc/Phonometrica.html");
  m_root.Write("bin/Curvitrace.html", "<html/>");
  EXPECT_EQ(CDataDirectories::FindHelpFile(Exe().c_str(), "Curvitrace.html"), Exe() + "/Curvitrace.html");
}
