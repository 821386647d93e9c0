// The count of sweeps in the main window: reached by its Alt+letter, kept in
// the preferences, played back to back and saved tagged as the command line's
// repeated measurement is.
#include "tests/app/MainWindowFixture.h"

#include "audio/MeasurementSignal.h"
#include "common/CPreferences.h"
#include "wave/CRecordingFile.h"

#include <QLabel>
#include <QSpinBox>
#include <QTest>

namespace {

TEST_F(MainWindowTest, RepeatedSweepsAreChosenByKeyboardKeptAndSavedTagged) {
  Start();
  m_window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
  QTest::keyClick(m_window.get(), Qt::Key_W, Qt::AltModifier);
  QSpinBox* box = Controls().m_repeatBox;
  ASSERT_EQ(QApplication::focusWidget(), box);
  EXPECT_EQ(box->value(), 1);
  QTest::keyClick(box, Qt::Key_Up);
  QTest::keyClick(box, Qt::Key_Up);
  EXPECT_EQ(box->value(), 3);
  QTest::keyClick(box, Qt::Key_Down);
  int32_t stored = 0;
  ASSERT_TRUE(m_app->m_prefs.GetInt32("Repeat", stored));
  EXPECT_EQ(stored, 2);

  // The curve is the first sweep's; the measurement ends with the second recorded.
  ASSERT_TRUE(Measure()) << Messages();
  EXPECT_EQ(m_app->m_graph.PointCount(), ResponseCurve::kMaxPoints);
  EXPECT_GT(Audio().SavedLength(), 2 * MeasurementSignal::kSweepSamples);
  EXPECT_TRUE(Controls().m_healthWarning->text().isEmpty()) << Controls().m_healthWarning->text().toStdString();
  const std::string path = m_files_dir.filePath("two.wav").toStdString();
  m_files.Queue(path);
  Controls().m_saveButton->click();
  EXPECT_EQ(Messages(), "");
  CWave wave;
  const CRecordingFile::CLoaded loaded = CRecordingFile::Load(path.c_str(), wave);
  ASSERT_EQ(loaded.result, CRecordingFile::ELoad::Accepted) << loaded.message;
  EXPECT_EQ(loaded.layout.m_sweeps, 2);

  // The next start of the program offers the same count.
  m_window.reset();
  m_app.reset();
  Start();
  EXPECT_EQ(Controls().m_repeatBox->value(), 2);
}

}  // namespace
