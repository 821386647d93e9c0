// The main window by keyboard alone, its size on small screens and the
// questions before work is lost.
#include "tests/app/MainWindowFixture.h"

#include "app/GraphWidget.h"
#include "app/StepArrows.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QTimer>

namespace {

class MainWindowKeysTest : public MainWindowTest {
 protected:
  // Waits until the window is really active, because these tests send keys to the focus widget and
  // Alt shortcuts to the window.
  void StartActive() {
    Start();
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
  }
  // Object names are what the tests compare; "(none)" stands for no focused widget.
  QString FocusName() const {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QString("(none)");
  }
};

TEST_F(MainWindowKeysTest, TabWalksTheControlsInReadingOrder) {
  StartActive();
  Controls().m_inputList->setFocus();
  QStringList seen{FocusName()};
  // Seventeen Tabs from inputList pass the seventeen other controls and wrap back to inputList, so
  // the expected list holds eighteen names.
  for (int i = 0; i < 17; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    seen << FocusName();
  }
  EXPECT_EQ(seen.join(" "), QString("inputList gainSlider inputButton calibrationButton outputList volumeSlider "
                                    "startButton fMinStepper fMaxStepper repeatBox loadButton saveButton curveButton "
                                    "printButton smoothButton helpButton quitButton inputList"));
  // Shift+Tab from the wrapped-around inputList must go back to the last control in the chain.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(FocusName(), QString("quitButton"));
}

// Every button has its Alt+letter, every label names the field it leads to.
TEST_F(MainWindowKeysTest, ButtonsAndLabelsCarryDistinctMnemonics) {
  Start();
  QMap<QChar, QString> owners;
  // Takes the character after the first '&', lower-cased so that Alt+G and Alt+g count as one key;
  // no '&', or '&' as the last character, gives a null QChar, which fails the check below.
  auto mnemonic = [](const QString& text) {
    const int at = text.indexOf('&');
    return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
  };
  for (QPushButton* button : m_window->findChildren<QPushButton*>()) {
    if (!button->isVisible()) continue;
    // For an IndicatorButton the Caption is read instead of text(), as the calibration tests also
    // do.
    const QString text =
        qobject_cast<IndicatorButton*>(button) ? static_cast<IndicatorButton*>(button)->Caption() : button->text();
    const QChar key = mnemonic(text);
    EXPECT_FALSE(key.isNull()) << text.toStdString();
    EXPECT_FALSE(owners.contains(key)) << text.toStdString() << " shares Alt+" << QString(key).toStdString() << " with "
                                       << owners.value(key).toStdString();
    owners[key] = text;
  }
  for (QLabel* label : m_window->findChildren<QLabel*>()) {
    // Only labels with a buddy lead to a field; buttons and buddied labels share one map, so each
    // letter may be used once across both.
    if (label->buddy() == nullptr) continue;
    const QChar key = mnemonic(label->text());
    EXPECT_FALSE(key.isNull()) << label->text().toStdString();
    EXPECT_FALSE(owners.contains(key)) << label->text().toStdString();
    owners[key] = label->text();
  }
  // Keeps the test from passing when few or no controls were found.
  EXPECT_GE(owners.size(), 16);
}

TEST_F(MainWindowKeysTest, AltLetterMovesToTheLabelledField) {
  StartActive();
  Controls().m_startButton->setFocus();
  // The key goes to the window; the focus must then land on the field the label leads to, not on
  // the label.
  QTest::keyClick(m_window.get(), Qt::Key_G, Qt::AltModifier);
  EXPECT_EQ(FocusName(), QString("gainSlider"));
  QTest::keyClick(m_window.get(), Qt::Key_U, Qt::AltModifier);
  EXPECT_EQ(FocusName(), QString("outputList"));
}

// The usual keys run the window's commands wherever the focus is.
TEST_F(MainWindowKeysTest, ShortcutsRunTheirCommands) {
  StartActive();
  Controls().m_gainSlider->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
  // The file queue is empty, so the open dialog counts one question and cancels.
  EXPECT_EQ(m_files.m_asked, 1) << "Ctrl+O asks for a recording";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(Messages(), "No new capture performed|") << "Ctrl+S saves (nothing measured yet)";

  // Printing goes through the fixture's CPdfPrintSetup, which writes print.pdf in m_files_dir; the
  // key is sent only once the graph reports it has painted.
  ASSERT_TRUE(WaitFor([&] { return m_window->Graph()->Painted(); }, 5000));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
  EXPECT_TRUE(QFile::exists(m_files_dir.filePath("print.pdf"))) << "Ctrl+P prints";

  m_prompt.ClearHistory();
  CUtil::CopyText(m_app->m_state.m_helpPath, "");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
  ASSERT_EQ(m_prompt.History().size(), 1u) << "F1 says where it looked for the missing help";
  // rfind with position 0 returns 0 only when the text starts with the prefix.
  EXPECT_EQ(m_prompt.History()[0].text.rfind("The help file was not found; looked for ", 0), 0u);
  EXPECT_NE(m_prompt.History()[0].text.find("Phonometrica.html"), std::string::npos);

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
  // Nothing was measured, so Quit has no unsaved measurement to ask about and closes at once.
  EXPECT_FALSE(m_window->isVisible()) << "Ctrl+Q quits when nothing is at stake";
}

// Enter and Space start and stop from a field that has no use for them; Esc
// never closes the main window.
TEST_F(MainWindowKeysTest, EnterStartsAndStopsAndEscKeepsTheWindow) {
  StartActive();
  // In real time the sweep is still running when the key returns, so Esc and Space meet a
  // measurement in progress.
  PlayInRealTime(true);
  Controls().m_volumeSlider->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(m_app->m_state.m_activity.Measuring());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_TRUE(m_window->isVisible());
  EXPECT_TRUE(m_app->m_state.m_activity.Measuring()) << "Esc does not stop either";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_FALSE(m_app->m_state.m_activity.Measuring());
  PlayInRealTime(false);

  // On a button, Enter presses that button and starts nothing.
  Controls().m_saveButton->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(m_app->m_state.m_activity.Measuring());
  // The history was never cleared, so this exact match also shows that starting and stopping left
  // no message.
  EXPECT_EQ(Messages(), "No new capture performed|");
}

TEST_F(MainWindowKeysTest, MenuKeyAndShiftF10OpenTheContextMenu) {
  StartActive();
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  for (const Case& c : {Case{Qt::Key_Menu, Qt::NoModifier}, Case{Qt::Key_F10, Qt::ShiftModifier}}) {
    Controls().m_gainSlider->setFocus();
    QStringList items;
    // Scheduled before the key so it runs while the menu is open; with no popup active it records
    // nothing and the comparison below fails.
    QTimer::singleShot(100, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) return;
      for (QAction* action : menu->actions())
        if (!action->isSeparator()) items << action->text();
      menu->close();
    });
    QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
    // Gives the 100 ms timer time to fire before items, captured by reference, goes out of scope
    // at the end of the iteration.
    QTest::qWait(200);
    EXPECT_EQ(items.join("|"), QString("A&nalysis...|&Load recording...|&Save recording...|&Print...|&Help|"
                                       "&About Phonometrica...|&Quit"))
        << c.key;
  }
}

// Quitting asks while something runs or a finished measurement is unsaved; No keeps the window.
TEST_F(MainWindowKeysTest, QuitAsksBeforeAnUnsavedMeasurementIsLost) {
  Start();
  ASSERT_TRUE(Measure()) << Messages();
  ASSERT_TRUE(m_app->m_state.m_activity.Unsaved());
  m_prompt.ClearHistory();
  m_prompt.QueueAnswer(CPrompt::Answer::No);
  // No makes Quit return false and leaves the window shown; the one question asked is the
  // unsaved-measurement one.
  EXPECT_FALSE(m_window->Quit());
  ASSERT_EQ(m_prompt.History().size(), 1u);
  EXPECT_EQ(m_prompt.History()[0].text, "The last measurement has not been saved. Quit and lose it?");
  EXPECT_TRUE(m_window->isVisible());

  // The window manager's close button asks the same.
  m_prompt.QueueAnswer(CPrompt::Answer::No);
  m_window->close();
  EXPECT_TRUE(m_window->isVisible());
  // close() asked as well: one more question in the same history.
  EXPECT_EQ(m_prompt.History().size(), 2u);

  const std::string path = m_files_dir.filePath("kept.wav").toStdString();
  m_files.Queue(path);
  Controls().m_saveButton->click();
  ASSERT_TRUE(QFile::exists(QString::fromStdString(path))) << Messages();
  // A successful save clears the unsaved flag, so the next Quit asks nothing and returns true.
  EXPECT_FALSE(m_app->m_state.m_activity.Unsaved());
  m_prompt.ClearHistory();
  EXPECT_TRUE(m_window->Quit());
  EXPECT_TRUE(m_prompt.History().empty()) << "saved: nothing to ask";
  EXPECT_FALSE(m_window->isVisible());
}

// Saving where it cannot be written says which file and why, before any dialog work.
TEST_F(MainWindowKeysTest, SavingToAPlaceThatCannotBeWrittenNamesTheFileAndTheReason) {
  Start();
  ASSERT_TRUE(Measure()) << Messages();
  const QString folder = m_files_dir.filePath("taken.wav");
  // The first case is an existing folder named like a recording; the second is a path under the
  // regular file "plain", where the system reports Not a directory.
  ASSERT_TRUE(QDir().mkpath(folder));
  std::ofstream(m_files_dir.filePath("plain").toStdString()) << "x";
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {folder.toStdString(), "directory"},
      {m_files_dir.filePath("plain/inside.wav").toStdString(), "Not a directory"},
  };
  for (const Case& c : cases) {
    m_prompt.ClearHistory();
    m_files.Queue(c.path);
    Controls().m_saveButton->click();
    // Each case shows exactly one message, and it holds both the full path and the reason.
    ASSERT_EQ(m_prompt.History().size(), 1u) << c.path;
    const std::string& text = m_prompt.History()[0].text;
    EXPECT_NE(text.find(c.path), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  }
  // Neither save succeeded, so the measurement is still unsaved.
  EXPECT_TRUE(m_app->m_state.m_activity.Unsaved());
}

// The window opens no larger than the screen and keeps every control inside
// when made as small as its layout allows, which fits a 1366 x 768 screen and
// the 800 x 500 a 1600 x 1000 screen gives at scale 2.
TEST_F(MainWindowKeysTest, SmallestWindowFitsSmallScreensWithEveryControlInside) {
  Start();
  const QSize smallest = m_window->minimumSizeHint();
  // Compares the layout's smallest size with 800 x 500, less 16 in width and 40 in height.
  EXPECT_LE(smallest.width(), 800 - 16);
  EXPECT_LE(smallest.height(), 500 - 40);
  const QRect free = m_window->screen()->availableGeometry();
  EXPECT_LE(m_window->width(), free.width());
  EXPECT_LE(m_window->height(), free.height());

  m_window->resize(smallest);
  QCoreApplication::processEvents();
  for (QWidget* control : m_window->findChildren<QWidget*>()) {
    // Only named, visible widgets count; unnamed widgets and names starting with qt_ are skipped.
    if (control->objectName().isEmpty() || control->objectName().startsWith("qt_") || !control->isVisible()) continue;
    // Each control's rectangle, mapped into window coordinates, must lie inside the window and
    // have a non-zero area.
    const QRect r(control->mapTo(m_window.get(), QPoint(0, 0)), control->size());
    EXPECT_TRUE(m_window->rect().contains(r)) << control->objectName().toStdString();
    EXPECT_GT(r.width() * r.height(), 0) << control->objectName().toStdString();
  }
  EXPECT_GE(m_window->Graph()->ImageRect().width(), 400) << "the graph stays readable";
}

}  // namespace
