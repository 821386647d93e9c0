// The calibration button, the curve's correction, the caption and the stored
// choice tell one state: the microphone loaded and applied, or none. A file
// that cannot be read never changes it.
#include "app/MicrophoneDialog.h"
#include "app/MicrophonePreview.h"
#include "app/RadioList.h"
#include "tests/app/MainWindowFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

namespace {

constexpr const char* kGood = "Good microphone\n20 6.0\n20000 6.0\n";
constexpr const char* kNotCalibration = "Shopping list\neggs\nmilk\n";
constexpr const char* kApplied = "&Microphone\ncalibration applied";
constexpr const char* kNotApplied = "Select &microphone\ncalibration";

class CalibrationStateTest : public MainWindowTest {
 protected:
  // Good.txt and Bad.txt (no calibration points) in the calibration folder.
  void StartWithTwoMicrophones(const QString& more = "") {
    std::ofstream(m_calib.filePath("Bad.txt").toStdString()) << kNotCalibration;
    WriteCalibration(m_calib, "Good", kGood, more);
    Start();
  }
  int Row(RadioList* list, const char* name) {
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text() == name) return i;
    return -1;
  }
  // Opens the dialog by the button, picks the rows named in turn, then presses buttonId.
  void ChooseInDialog(std::initializer_list<const char*> names, const char* buttonId = "okButton") {
    QTimer::singleShot(0, [this, names, buttonId] {
      auto* dialog = qobject_cast<MicrophoneDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      for (const char* name : names)
        dialog->List()->setCurrentRow(Row(dialog->List(), name));
      dialog->findChild<QPushButton*>(buttonId)->click();
    });
    Controls().m_calibButton->click();
  }
  QString Stored(const char* name) {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "QZ", "Phonometrica");
    return settings.value(QString("Preferences/") + name).toString();
  }
  void ExpectApplied(const char* microphone, const char* where) {
    IndicatorButton* button = Controls().m_calibButton;
    const bool on = microphone != nullptr;
    EXPECT_EQ(button->isChecked(), on) << where;
    EXPECT_EQ(button->Caption(), QString(on ? kApplied : kNotApplied)) << where;
    EXPECT_EQ(m_app->m_micro.SelectedNameIfApplied(), on ? microphone : "") << where;
    EXPECT_EQ(m_app->m_graph.CorrectionActive(), on) << where;
  }
  QTemporaryDir m_calib;
};

// A refused file in the dialog: the message, and the list, the name and the
// preview stay on the microphone shown before (or on none).
TEST_F(CalibrationStateTest, ARefusedFileLeavesTheDialogOnTheLastShownMicrophone) {
  StartWithTwoMicrophones();
  MicrophoneDialog dialog(*m_app, m_prompt, m_files, m_window.get());
  RadioList* list = dialog.List();
  const int good = Row(list, "Good");
  const int bad = Row(list, "Bad");
  ASSERT_GE(good, 0);
  ASSERT_GE(bad, 0);
  struct Step {
    int row;
    int shownRow;  // -1: none
    const char* name;
  } const steps[] = {{bad, -1, ""}, {good, good, "Good"}, {bad, good, "Good"}};
  for (const Step& step : steps) {
    m_prompt.ClearHistory();
    list->setCurrentRow(step.row);
    EXPECT_EQ(m_prompt.History().size(), step.row == bad ? 1u : 0u) << Messages();
    EXPECT_EQ(list->currentRow(), step.shownRow) << step.row;
    const QList<QListWidgetItem*> marked = list->selectedItems();  // the radio mark
    EXPECT_EQ(marked.isEmpty() ? -1 : list->row(marked.front()), step.shownRow) << step.row;
    EXPECT_EQ(m_app->m_micro.SelectedMicrophone(), step.shownRow) << step.row;
    EXPECT_EQ(dialog.findChild<QLabel*>("microphoneName")->text(), QString(step.name)) << step.row;
    EXPECT_EQ(dialog.Preview()->CurveValid(), step.shownRow >= 0) << step.row;
  }
}

// The focus arriving chooses nothing (after a refusal the message box gives the
// focus back); an arrow key chooses, and the radio marks what is shown.
TEST_F(CalibrationStateTest, TheRadioMarksTheMicrophoneShownAndTheFocusChoosesNothing) {
  StartWithTwoMicrophones();
  ASSERT_TRUE(QFile::remove(m_calib.filePath("Bad.txt")));  // Good is the first row
  MicrophoneDialog dialog(*m_app, m_prompt, m_files, m_window.get());
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  RadioList* list = dialog.List();
  list->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(list->currentRow(), -1);
  EXPECT_EQ(m_app->m_micro.SelectedMicrophone(), -1);
  EXPECT_TRUE(list->selectedItems().isEmpty());
  QTest::keyClick(list, Qt::Key_Down);
  ASSERT_EQ(list->currentRow(), 0);
  ASSERT_EQ(list->selectedItems().size(), 1);
  EXPECT_EQ(list->row(list->selectedItems().front()), 0);
  EXPECT_EQ(m_app->m_micro.SelectedMicrophone(), 0);
}

// OK with a refused file chosen applies nothing; a valid one then corrects the
// curve on screen at once and names itself in the caption.
TEST_F(CalibrationStateTest, OkAfterARefusedFileAppliesNothingThenAValidOneAppliesAtOnce) {
  StartWithTwoMicrophones();
  ASSERT_TRUE(Measure()) << Messages();
  const std::vector<double> measured = Curve();

  ChooseInDialog({"Bad"});
  ExpectApplied(nullptr, "after OK on a refused file");
  EXPECT_EQ(Curve(), measured);
  EXPECT_EQ(m_app->m_state.m_view.m_graphCaption, "Phonometrica Capture");
  EXPECT_EQ(Stored("MicroSelected"), QString());

  ChooseInDialog({"Good"});
  ExpectApplied("Good", "after OK on a valid file");
  EXPECT_NEAR(Curve()[500], measured[500] - 6.0, 1e-9);
  EXPECT_EQ(m_app->m_state.m_view.m_graphCaption, "Phonometrica Capture with microphone \"Good\"");
  EXPECT_EQ(Stored("MicroSelected"), QString("Good"));

  // Switched off; the dialog opens on the stored Good, a refused file is tried
  // and the dialog goes back to Good: OK applies what it shows.
  Controls().m_calibButton->click();
  ExpectApplied(nullptr, "switched off");
  ChooseInDialog({"Bad"});
  ExpectApplied("Good", "after OK on the microphone shown again after a refusal");
  EXPECT_EQ(Stored("MicroSelected"), QString("Good"));

  // The file of the chosen microphone is spoiled on disk: OK refuses it with the reason.
  Controls().m_calibButton->click();
  std::ofstream(m_calib.filePath("Good.txt").toStdString()) << kNotCalibration;
  m_prompt.ClearHistory();
  ChooseInDialog({});
  ExpectApplied(nullptr, "after OK on a file spoiled meanwhile");
  EXPECT_NE(Messages().find("not valid"), std::string::npos) << Messages();
}

// No to "apply?" measures uncorrected and keeps the stored choice; the next
// measurement asks again.
TEST_F(CalibrationStateTest, NoToTheQuestionKeepsTheChoice) {
  StartWithTwoMicrophones("MicroSelected=Good\n");
  m_prompt.QueueAnswer(CPrompt::Answer::No);
  ASSERT_TRUE(Measure()) << Messages();
  ExpectApplied(nullptr, "after No");
  EXPECT_EQ(Stored("MicroSelected"), QString("Good"));
  m_prompt.QueueAnswer(CPrompt::Answer::Yes);
  ASSERT_TRUE(Measure()) << Messages();
  ExpectApplied("Good", "after Yes");
  EXPECT_EQ(m_prompt.History().size(), 2u) << Messages();
}

// A recording made with a microphone whose file is gone replays uncorrected,
// and says so, even when a calibration was applied before.
TEST_F(CalibrationStateTest, ReplayWithTheMicrophoneMissingShowsNotApplied) {
  StartWithTwoMicrophones("MicroSelected=Good\n");
  m_prompt.QueueAnswer(CPrompt::Answer::Yes);
  ASSERT_TRUE(Measure()) << Messages();
  ExpectApplied("Good", "measured with Good");
  const std::string path = m_files_dir.filePath("good.wav").toStdString();
  m_files.Queue(path);
  Controls().m_saveButton->click();
  ASSERT_TRUE(QFile::exists(QString::fromStdString(path))) << Messages();

  ASSERT_TRUE(QFile::rename(m_calib.filePath("Good.txt"), m_calib.filePath("Gone.frd.old")));
  m_prompt.ClearHistory();
  m_files.Queue(path);
  Controls().m_loadButton->click();
  ASSERT_EQ(m_prompt.History().size(), 1u) << Messages();
  EXPECT_EQ(m_prompt.History()[0].text,
            "The calibration file of microphone \"Good\" was not found in " + m_calib.path().toStdString());
  ExpectApplied(nullptr, "replaying without the file");
  EXPECT_NE(m_app->m_state.m_view.m_graphCaption.find("\"good\""), std::string::npos);
  EXPECT_EQ(m_app->m_state.m_view.m_graphCaption.find("microphone"), std::string::npos);
  EXPECT_EQ(Stored("MicroSelected"), QString("Good")) << "the choice is the user's, not the recording's";
}

}  // namespace
