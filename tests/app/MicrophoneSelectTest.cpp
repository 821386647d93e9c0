/*
 * Tests the microphone dialog: which calibration files it lists from the stored folder, which one
 * it selects, how it draws a curve in its preview, and the messages it shows when a file is
 * refused or read with an assumption. Each test writes calibration files into a temporary folder,
 * stores that folder and possibly a microphone name, starts the application and opens the dialog.
 * Selecting a row reads the file at that moment, so a file changed after the list was built is
 * judged by its new contents.
 */
#include "tests/app/MainWindowFixture.h"

#include "app/MicrophoneDialog.h"
#include "app/MicrophonePreview.h"
#include "app/RadioList.h"

#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <fstream>

namespace {

// This three-argument WriteCalibration hides the fixture's own, so these tests write only the file
// and put the folder and name into the store with Store.
class MicroSelectTest : public MainWindowTest {
 protected:
  void WriteCalibration(const QTemporaryDir& dir, const char* name, const char* lines) {
    std::ofstream(dir.filePath(name).toStdString()) << "Example calibration file\n" << lines;
  }
  std::unique_ptr<MicrophoneDialog> Open() {
    return std::make_unique<MicrophoneDialog>(*m_app, m_prompt, m_files, m_window.get());
  }
  // Looks for a label with that object name first, then a line edit.
  QString Shown(MicrophoneDialog& dialog, const char* id) {
    if (auto* label = dialog.findChild<QLabel*>(id)) return label->text();
    return dialog.findChild<QLineEdit*>(id)->text();
  }
  QString Stored(const char* name) {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "QZ", "Phonometrica");
    return settings.value(QString("Preferences/") + name).toString();
  }
  // A temporary folder that is removed when the test ends.
  QTemporaryDir m_calib;
};

// Levels at -30 dB and below give row 0, 0 dB gives row 149, and 20 dB and above give row 249;
// -29.9 and -29.8 show where the row first rises to 1.
TEST(MicroPreview, LevelToPreviewYClampsAndRounds) {
  struct Case {
    double level;
    int32_t row;
  };
  for (const Case& c :
       {Case{-40, 0}, Case{-30, 0}, Case{0, 149}, Case{20, 249}, Case{25, 249}, Case{-29.9, 0}, Case{-29.8, 1}}) {
    EXPECT_EQ(MicrophonePreview::LevelToPreviewY(c.level), c.row) << c.level;
  }
}

TEST_F(MicroSelectTest, StoredMicrophoneIsSelectedWithItsNameAndCurve) {
  // Both .txt and .frd files are listed, named without their extension, and the '&' is shown as it
  // is rather than taken for a shortcut mark.
  WriteCalibration(m_calib, "Flat & Co.txt", "20 0\n20000 0\n");
  WriteCalibration(m_calib, "Loud.frd", "20 25\n10000 25\n20000 10\n");
  Store("CalibFiles=" + m_calib.path() + "\nMicroSelected=Flat & Co\n");
  Start();
  auto dialog = Open();
  ASSERT_EQ(dialog->List()->count(), 2);
  const int row = dialog->List()->currentRow();
  ASSERT_GE(row, 0);
  EXPECT_EQ(dialog->List()->item(row)->text(), QString("Flat & Co")) << "the ampersand is shown as it is";
  EXPECT_EQ(Shown(*dialog, "microphoneName"), QString("Flat & Co"));
  EXPECT_EQ(Shown(*dialog, "folderBox"), m_calib.path());
  EXPECT_TRUE(dialog->Preview()->CurveValid());
  EXPECT_EQ(dialog->Preview()->Row(0), 149) << "0 dB";

  // A curve above the top runs along it and is accepted.
  dialog->List()->setCurrentRow(1 - row);
  EXPECT_EQ(Shown(*dialog, "microphoneName"), QString("Loud"));
  EXPECT_EQ(dialog->Preview()->Row(400), 249);
  EXPECT_EQ(m_app->m_micro.SelectedMicrophone(), 1 - row);
  EXPECT_TRUE(m_prompt.History().empty()) << Messages();
}

// A flat curve at -40 dB is refused on selection, nothing is selected, and OK leaves the stored
// name untouched.
TEST_F(MicroSelectTest, CurveBelowThePreviewIsRejectedAndOkKeepsTheStoredName) {
  const std::string path = m_calib.filePath("Deaf.txt").toStdString();
  WriteCalibration(m_calib, "Deaf.txt", "20 -40\n20000 -40\n");
  Store("CalibFiles=" + m_calib.path() + "\nMicroSelected=Other\n");
  Start();
  auto dialog = Open();
  ASSERT_EQ(dialog->List()->count(), 1);
  EXPECT_EQ(m_app->m_micro.SelectedMicrophone(), -1);
  dialog->List()->setCurrentRow(0);
  ASSERT_EQ(m_prompt.History().size(), 1u);
  EXPECT_EQ(m_prompt.History()[0].text,
            "The response curve of the selected microphone is not valid\nevery level in " + path +
                " lies 20 dB or more from 0 dB (-40 to -40 dB): absolute sensitivities? A calibration file gives the "
                "deviation from a flat response");
  EXPECT_EQ(m_app->m_micro.SelectedMicrophone(), -1);

  dialog->Apply();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(Stored("MicroSelected"), QString("Other")) << "OK with nothing selected stores nothing";
}

// What was assumed in reading a file is said when it is chosen, and it is applied.
TEST_F(MicroSelectTest, AFileReadWithAnAssumptionIsSelectedWithAWarning) {
  const std::string path = m_calib.filePath("Grouped.txt").toStdString();
  // The second point uses a comma; reading it as a thousands separator gives 10000 Hz, with a
  // warning that names the file's line.
  WriteCalibration(m_calib, "Grouped.txt", "20\t-1.5\n10,000\t3.3\n20000\t2.0\n");
  Store("CalibFiles=" + m_calib.path() + "\n");
  Start();
  auto dialog = Open();
  ASSERT_EQ(dialog->List()->count(), 1);
  dialog->List()->setCurrentRow(0);
  ASSERT_EQ(m_prompt.History().size(), 1u);
  EXPECT_EQ(m_prompt.History()[0].flags, CPrompt::kWarning);
  EXPECT_EQ(m_prompt.History()[0].text, "line 3 of " + path +
                                            " (\"10,000\t3.3\"): frequency read as 10000 Hz, its comma taken for a "
                                            "thousands separator");
  EXPECT_EQ(m_app->m_micro.SelectedMicrophone(), 0);
  EXPECT_TRUE(dialog->Preview()->CurveValid());
}

TEST_F(MicroSelectTest, AFileThatLostItsPointsIsRejectedWithTheReason) {
  const std::string path = m_calib.filePath("Gone.txt").toStdString();
  WriteCalibration(m_calib, "Gone.txt", "20 -1\n20000 -1\n");
  Store("CalibFiles=" + m_calib.path() + "\n");
  Start();
  auto dialog = Open();
  ASSERT_EQ(dialog->List()->count(), 1);
  // The file is rewritten after the list was built, so the selection finds no points in it.
  WriteCalibration(m_calib, "Gone.txt", "calibrated 2024-05-01\nsee the sheet\n");
  dialog->List()->setCurrentRow(0);
  ASSERT_EQ(m_prompt.History().size(), 1u);
  EXPECT_EQ(m_prompt.History()[0].text,
            "The response curve of the selected microphone is not valid\nno calibration points in " + path);
  EXPECT_EQ(m_app->m_micro.SelectedMicrophone(), -1);
}

// A chosen folder is stored and listed on its own, its subfolders included; files in it that do
// not count as calibration files are left out.
TEST_F(MicroSelectTest, ChosenDirectoryIsStoredAndListedAlone) {
  QTemporaryDir other;
  QDir(other.path()).mkdir("sub");
  WriteCalibration(other, "sub/Deep.txt", "20 0\n20000 0\n");
  WriteCalibration(other, "notes.md", "20 0\n");
  WriteCalibration(m_calib, "First.txt", "20 0\n20000 0\n");
  Store("CalibFiles=" + m_calib.path() + "\n");
  Start();
  auto dialog = Open();
  ASSERT_EQ(dialog->List()->count(), 1);

  m_files.Queue("");  // cancelled: nothing changes
  dialog->SelectDirectory();
  EXPECT_EQ(Stored("CalibFiles"), m_calib.path());

  m_files.Queue(other.path().toStdString());
  dialog->SelectDirectory();
  // The folder dialog opens on the folder in use.
  EXPECT_EQ(m_files.m_lastInitialDir, m_calib.path().toStdString());
  EXPECT_EQ(Stored("CalibFiles"), other.path());
  ASSERT_EQ(dialog->List()->count(), 1);
  EXPECT_EQ(dialog->List()->item(0)->text(), QString("Deep"));
  EXPECT_EQ(Shown(*dialog, "folderBox"), other.path());

  QTemporaryDir empty;
  m_files.Queue(empty.path().toStdString());
  // An empty folder gives an empty list and the placeholder text in the folder box.
  dialog->SelectDirectory();
  EXPECT_EQ(dialog->List()->count(), 0);
  EXPECT_EQ(Shown(*dialog, "folderBox"), QString("Select a Directory"));
}

}  // namespace
