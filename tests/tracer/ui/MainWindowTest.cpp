// Curvitrace's main window: layout, pop-up menu states, clipboard, drops,
// calibration and picture files, and its refusal messages.
#include "common/ui/CHelpWindow.h"
#include "common/ui/CQtFileChooser.h"
#include "tests/tracer/ui/TracerFixture.h"
#include "tracer/chart/CTraceChartStyle.h"
#include "tracer/ui/AboutBox.h"
#include "tracer/ui/CurvitraceApp.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

namespace {

class MainWindowTest : public TracerFixture {
 protected:
  // Builds a new pop-up menu on each call, owned by the unique_ptr and deleted on return, and
  // reads the command's enabled state from it; a command the menu does not contain records a test
  // failure and returns false, so a missing item cannot pass for a disabled one.
  bool Enabled(TracerWindow::Command command) {
    std::unique_ptr<QMenu> menu(m_dialog->BuildPopupMenu());
    QAction* action = m_dialog->Action(command);
    if (menu->actions().contains(action)) return action->isEnabled();
    ADD_FAILURE() << "no item " << action->text().toStdString();
    return false;
  }
  // Writes the bytes as given, so "\r\n" line ends stay in the file, and returns the full path
  // inside m_data; a failed open is only reported through EXPECT_TRUE, and the write is still
  // attempted.
  std::string WriteText(const QString& name, const QByteArray& text) {
    QFile file(m_data.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return file.fileName().toStdString();
  }
  // Bare names are resolved against m_data and dropped together in one gesture, in the order
  // given; the drop tests depend on this order because only the first file of a drop is taken.
  void Drop(const QStringList& names) {
    QStringList paths;
    for (const QString& name : names)
      paths << m_data.filePath(name);
    DropOn(m_dialog.get(), paths);
  }
  // A curve on the chart, read from a small calibration file.
  void LoadCurve(const char* name = "mic 4.txt") { Drop({QString::fromLatin1(name)}); }
  // The base SetUp runs first so that m_data exists before the file is written; every test
  // therefore starts with "mic 4.txt", three points with CRLF endings, which LoadCurve drops by
  // default.
  void SetUp() override {
    TracerFixture::SetUp();
    WriteText("mic 4.txt", "20 -3.0\r\n1000 0.0\r\n20000 5.5\r\n");
  }
};

TEST_F(MainWindowTest, LayoutFollowsTheDialogTemplateAndThePlotSitsInTheChartControl) {
  EXPECT_EQ(m_dialog->size(), QSize(1095, 369));
  EXPECT_EQ(m_dialog->windowTitle(), "Microphone Calibration");
  auto* chart = m_dialog->findChild<QWidget*>("chart");
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->geometry(), QRect(14, 20, 1065, 306));
  EXPECT_EQ(m_dialog->findChild<QGroupBox*>("chartGroup")->title(), "Microphone Frequency Response");
  // Two push buttons in all, Help and Quit.
  EXPECT_EQ(m_dialog->findChildren<QPushButton*>().size(), 2) << "the file commands are in the pop-up menu";
  EXPECT_EQ(m_dialog->findChild<QPushButton*>("helpButton")->text(), "&Help");
  EXPECT_TRUE(m_dialog->findChild<QPushButton*>("quitButton")->isDefault());
  auto* hint = m_dialog->findChild<QLabel*>("menuHint");
  EXPECT_EQ(hint->text(), "Click right to access the pop-up menu");
  EXPECT_TRUE(hint->isVisible());
  EXPECT_EQ(hint->font(), CTraceChartStyle::HintFont());
  EXPECT_TRUE(hint->font().bold());

  // The plot rectangle is traced from the chart's global origin: 33 px right, and 306 - 272 = 34
  // px down, so its 250 px height ends at 284, 22 px above the chart's 306 px bottom edge.
  const QPoint origin = chart->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(Plot(), QRect(origin.x() + 33, origin.y() + 306 - 272, 1000, 250));
}

// The chart keeps its pixel size (the overlay is lined up with it): a smaller
// window scrolls it, and the mode switch and the buttons stay in view.
TEST_F(MainWindowTest, ASmallWindowScrollsTheChartAndKeepsEveryControlInView) {
  // The window is shown before it is resized, and Settle lets pending layout events run before any
  // size or position is read.
  m_dialog->show();
  m_dialog->resize(640, 300);
  Settle();
  ASSERT_EQ(m_dialog->size(), QSize(640, 300)) << "the window can be made smaller";
  for (const char* name : {"helpButton", "quitButton", "microphoneMode", "anyChartMode"}) {
    auto* control = m_dialog->findChild<QWidget*>(name);
    // Each control's origin is mapped into window coordinates so that its whole rectangle can be
    // tested against the window's own rect.
    const QRect inWindow(control->mapTo(m_dialog.get(), QPoint(0, 0)), control->size());
    EXPECT_TRUE(m_dialog->rect().contains(inWindow)) << name;
  }
  // The window is now 640 px wide, yet the chart keeps its full 1065 x 306 px.
  EXPECT_EQ(m_dialog->findChild<QWidget*>("chart")->size(), QSize(1065, 306));
}

TEST_F(MainWindowTest, TheUsualKeysRunTheirCommands) {
  using Command = TracerWindow::Command;
  struct Case {
    QKeySequence keys;
    Command command;
  };
  const Case cases[] = {{QKeySequence(Qt::Key_F1), Command::Help},
                        {QKeySequence(Qt::CTRL | Qt::Key_S), Command::SaveCalibration},
                        {QKeySequence(Qt::CTRL | Qt::Key_O), Command::LoadPicture},
                        {QKeySequence(Qt::CTRL | Qt::Key_Q), Command::Quit}};
  m_dialog->show();
  m_dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
  for (const Case& test : cases) {
    int triggered = 0;
    // Each case counts triggers of its own action only; the disconnect below keeps a later key
    // from being counted against an earlier case.
    const auto connection = QObject::connect(m_dialog->Action(test.command), &QAction::triggered, [&] { ++triggered; });
    QTest::keySequence(m_dialog.get(), test.keys);
    Settle();
    QObject::disconnect(connection);
    EXPECT_EQ(triggered, 1) << test.keys.toString().toStdString();
  }
  // Quit is the last entry of the table, so the window may close only after every other key has
  // been checked.
  EXPECT_FALSE(m_dialog->isVisible()) << "Ctrl+Q quits when nothing is unsaved";
}

TEST_F(MainWindowTest, MenuOffersSaveAndCopyOnlyWithACurveAndPasteOnlyWithAPicture) {
  using Command = TracerWindow::Command;
  // At this point no curve is loaded and no image has been put on the clipboard.
  EXPECT_FALSE(Enabled(Command::Paste));
  for (Command command : {Command::Copy, Command::SavePicture, Command::SaveCalibration})
    EXPECT_FALSE(Enabled(command));
  for (Command command : {Command::LoadPicture, Command::LoadCalibration, Command::CloseMenu})
    EXPECT_TRUE(Enabled(command));

  // The clipboard gets an image before the curve is loaded, so Paste follows the clipboard while
  // Copy and both saves follow the curve.
  QGuiApplication::clipboard()->setImage(QImage(QSize(20, 10), QImage::Format_RGB32));
  LoadCurve();
  ASSERT_TRUE(m_dialog->CurvePresent());
  for (Command command : {Command::Paste, Command::Copy, Command::SavePicture, Command::SaveCalibration})
    EXPECT_TRUE(Enabled(command));
  std::unique_ptr<QMenu> menu(m_dialog->BuildPopupMenu());
  // The close item comes last in the menu.
  EXPECT_EQ(menu->actions().last()->text(), "Close &Menu");
}

TEST_F(MainWindowTest, PasteOpensTheOverlayOnTheClipboardPictureAndCopyPutsTheChartThere) {
  QImage picture(QSize(640, 300), QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  QGuiApplication::clipboard()->setImage(picture);
  m_dialog->Action(TracerWindow::Command::Paste)->trigger();
  ASSERT_TRUE(Overlay().isVisible());
  EXPECT_TRUE(Overlay().HasPicture());
  EXPECT_EQ(Overlay().ClientRect().size(), QSize(640, 300));
  Overlay().grab();  // paints a frame
  // The picture is fully transparent, and the scaled image the overlay paints from shows it as
  // white.
  EXPECT_EQ(m_state.m_scaledImage.pixel(5, 5), qRgb(255, 255, 255)) << "transparency on white";
  // Rejecting closes the overlay, and Settle lets the close finish before the curve is loaded.
  Overlay().reject();
  Settle();

  LoadCurve();
  m_dialog->Action(TracerWindow::Command::Copy)->trigger();
  const QImage chart = QGuiApplication::clipboard()->image();
  EXPECT_EQ(chart.size(), QSize(1065, 306));
  // The copied image has the chart's own 1065 x 306 size; the pixel at (500, 150) shows the chart
  // background colour.
  EXPECT_EQ(chart.pixel(500, 150), qRgb(255, 245, 220)) << "chart background";
}

TEST_F(MainWindowTest, DroppedFilesAreTakenByTheirExtensionOnlyTheFirstCounting) {
  WriteText("CURVE.TXT", "20 1\n20000 1\n");
  // "other.png" does not even exist; as the second file of the drop it is never looked at.
  Drop({"CURVE.TXT", "other.png"});
  EXPECT_TRUE(m_dialog->CurvePresent());
  EXPECT_EQ(m_dialog->ChartName(), "CURVE");
  EXPECT_FALSE(Overlay().isVisible());

  Save(QImage(QSize(200, 100), QImage::Format_RGB32), "chart.jpeg");
  WriteText("chart.frd", "20 1\n20000 1\n");
  // Dropped alone, a .frd file and a .jpeg picture are both passed over: the overlay stays closed
  // and the chart name stays "CURVE".
  for (const char* ignored : {"chart.frd", "chart.jpeg"}) {
    Drop({ignored});
    EXPECT_FALSE(Overlay().isVisible()) << ignored;
    EXPECT_EQ(m_dialog->ChartName(), "CURVE") << ignored;
  }
  // Save returns a full path, which is cut back to the bare file name because Drop adds the m_data
  // folder again.
  Drop({QString::fromStdString(
      QFileInfo(QString::fromStdString(Save(QImage(QSize(200, 100), QImage::Format_RGB32), "chart.png")))
          .fileName()
          .toStdString())});
  EXPECT_TRUE(Overlay().isVisible());
  EXPECT_EQ(m_dialog->ChartName(), "chart");
  EXPECT_FALSE(m_dialog->CurvePresent()) << "a loaded picture clears the curve";

  Overlay().reject();
  Settle();
  WriteText("empty.txt", "");
  Drop({"empty.txt"});
  // An empty calibration file dropped on the window is dropped silently, whereas the same file
  // named on the command line or chosen from the dialog reports why it cannot be read.
  EXPECT_TRUE(Messages().empty()) << "an unreadable dropped file shows nothing";
}

TEST_F(MainWindowTest, SavingOffersTheChartNameUnlessItRepeatsTheFolderName) {
  WriteText("calibfiles.txt", "20 -3\n20000 2\n");
  LoadCurve("calibfiles.txt");
  ASSERT_EQ(m_dialog->ChartName(), "calibfiles");
  // The calibration folder setting points at m_calibDir; with the chart named "calibfiles", the
  // dialog is offered a plain "*.txt" pattern, not a file name.
  Store("CalibFiles", QString::fromStdString(m_state.m_calibDir));
  // An empty queued path stands for a cancelled save dialog, and a cancelled save leaves the chart
  // name empty.
  m_files.QueuePath("");
  m_dialog->Action(TracerWindow::Command::SaveCalibration)->trigger();
  ASSERT_EQ(m_files.Calls().size(), 1u);
  EXPECT_EQ(m_files.Calls()[0].pattern, "*.txt");
  EXPECT_EQ(m_files.Calls()[0].initialDir, m_state.m_calibDir);
  EXPECT_EQ(m_dialog->ChartName(), "");

  LoadCurve();
  const std::string target = m_state.m_calibDir + "/traced.frd";
  // The path is chosen with a .frd extension, yet the file is written as "traced.txt" and the
  // chart takes the name "traced".
  m_files.QueuePath(target);
  m_dialog->Action(TracerWindow::Command::SaveCalibration)->trigger();
  EXPECT_EQ(m_files.Calls()[1].pattern, "mic 4.txt");
  EXPECT_EQ(m_files.Calls()[1].defaultExt, "txt");
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(m_state.m_calibDir + "/traced.txt")));
  EXPECT_EQ(m_dialog->ChartName(), "traced");
  EXPECT_EQ(Stored("CalibFiles").toStdString(), m_state.m_calibDir);
  EXPECT_TRUE(Messages().empty()) << testing::PrintToString(Messages());
}

// Two rounds on the same curve: after answering No the setting keeps m_calibDir, and after
// answering Yes it points at "elsewhere".
TEST_F(MainWindowTest, SavingElsewhereMovesTheFolderPhonometricaListsOnlyWhenTheUserSaysSo) {
  LoadCurve();
  Store("CalibFiles", QString::fromStdString(m_state.m_calibDir));
  const QString other = m_data.filePath("elsewhere");
  QDir().mkpath(other);
  struct Case {
    CPrompt::Answer answer;
    QString storedAfter;
  };
  for (const Case& step :
       {Case{CPrompt::Answer::No, QString::fromStdString(m_state.m_calibDir)}, Case{CPrompt::Answer::Yes, other}}) {
    m_prompt.ClearHistory();
    m_prompt.QueueAnswer(step.answer);
    m_files.QueuePath((other + "/traced.txt").toStdString());
    m_dialog->Action(TracerWindow::Command::SaveCalibration)->trigger();
    EXPECT_TRUE(QFileInfo::exists(other + "/traced.txt"));
    ASSERT_EQ(m_prompt.History().size(), 1u);
    EXPECT_TRUE(m_prompt.History()[0].question);
    // The question names the folder the file was just saved into.
    EXPECT_NE(m_prompt.History()[0].text.find(other.toStdString()), std::string::npos);
    EXPECT_EQ(Stored("CalibFiles"), step.storedAfter);
  }
  // Saved into the folder already listed, or with no folder listed any more: no question.
  m_prompt.ClearHistory();
  // "elsewhere" is the stored folder by now, so this save asks nothing; the next one goes back to
  // m_calibDir while the setting names a folder that does not exist, and that too asks nothing and
  // stores m_calibDir.
  m_files.QueuePath((other + "/again.txt").toStdString());
  m_dialog->Action(TracerWindow::Command::SaveCalibration)->trigger();
  Store("CalibFiles", m_data.filePath("gone"));
  m_files.QueuePath(m_state.m_calibDir + "/back.txt");
  m_dialog->Action(TracerWindow::Command::SaveCalibration)->trigger();
  EXPECT_TRUE(m_prompt.History().empty()) << testing::PrintToString(Messages());
  EXPECT_EQ(Stored("CalibFiles").toStdString(), m_state.m_calibDir);

  // A failed write leaves the setting alone and asks nothing.
  m_files.QueuePath(m_data.filePath("no such folder/x.txt").toStdString());
  m_dialog->Action(TracerWindow::Command::SaveCalibration)->trigger();
  EXPECT_EQ(Stored("CalibFiles").toStdString(), m_state.m_calibDir);
  for (const auto& shown : m_prompt.History())
    EXPECT_FALSE(shown.question);
}

TEST_F(MainWindowTest, AFileNamedOnTheCommandLineOpensOnceTheWindowShowsAndSaysWhyNot) {
  WriteText("named.frd", "20 1\n20000 1\n");
  WriteText("broken.txt", "");
  WriteText("notes.doc", "x");
  const std::string picture = Save(QImage(QSize(200, 100), QImage::Format_RGB32), "named.png");
  struct Case {
    QString name;
    bool overlay, curve;
    std::vector<std::string> messages;
  };
  // Each case gives the file opened at start, whether the overlay and a curve should result, and
  // the exact messages expected.
  const Case cases[] = {
      {"named.png", true, false, {}},
      {"named.frd", false, true, {}},
      {"broken.txt",
       false,
       false,
       {"The file holds no calibration curve that can be drawn\ncannot read the calibration file " +
        m_data.filePath("broken.txt").toStdString() + ": it is empty"}},
      {"notes.doc", false, false, {"Not a supported format"}},
      {"missing.png",
       false,
       false,
       {"Cannot open the picture: cannot read " + m_data.filePath("missing.png").toStdString() +
        ": No such file or directory"}},
  };
  for (const Case& c : cases) {
    m_prompt.ClearHistory();
    // The curve flag is reset so that each case starts from an empty chart whatever the previous
    // case left.
    m_dialog->SetCurvePresent(false);
    // Opening is deferred: after Settle alone the overlay is still hidden, and only once the
    // window has been repainted is the file opened.
    m_dialog->OpenAtStart(m_data.filePath(c.name));
    Settle();
    EXPECT_FALSE(Overlay().isVisible()) << "waits for the window to paint";
    m_dialog->repaint();
    Settle();
    EXPECT_EQ(Overlay().isVisible(), c.overlay) << c.name.toStdString();
    EXPECT_EQ(m_dialog->CurvePresent(), c.curve) << c.name.toStdString();
    EXPECT_EQ(Messages(), c.messages) << c.name.toStdString();
    // An open overlay is rejected so that the next case starts with none.
    if (Overlay().isVisible()) Overlay().reject();
    Settle();
    EXPECT_TRUE(m_dialog->isEnabled()) << c.name.toStdString();
  }
  // A second repaint must not open the last named file again.
  m_dialog->repaint();
  Settle();
  EXPECT_FALSE(Overlay().isVisible()) << "opened once only";

  m_files.QueuePath("");
  m_dialog->Action(TracerWindow::Command::LoadCalibration)->trigger();
  // rfind with position 0 only matches at the start, so comparing with 0 tests that the filter
  // string begins with the combined filter.
  EXPECT_EQ(m_files.Calls().back().pattern.rfind("Calibration files (*.txt *.frd);;", 0), 0u)
      << "the first filter shows .txt and .frd files together";
}

TEST_F(MainWindowTest, SaveTheGraphicWritesPngAndRefusesOtherExtensions) {
  LoadCurve();
  const std::string graphics = m_state.m_graphicsDir;
  Store("Graphics", QString::fromStdString(graphics));
  m_files.QueuePath(graphics + "/chart.jpg");
  m_dialog->Action(TracerWindow::Command::SavePicture)->trigger();
  // The save dialog is offered the curve's name with a .png extension.
  EXPECT_EQ(m_files.Calls()[0].pattern, "mic 4.png");
  EXPECT_EQ(Messages(), std::vector<std::string>{"Cannot save the file to disk..."});
  // The chart name has already become "chart" although the .jpg save was refused, and the Graphics
  // setting is left unchanged.
  EXPECT_EQ(m_dialog->ChartName(), "chart") << "the title changes before the save";
  EXPECT_EQ(Stored("Graphics").toStdString(), graphics);

  const QString other = m_data.filePath("elsewhere");
  QDir().mkpath(other);
  // An upper-case .PNG extension is accepted; the image is written at the chart's 1065 x 306 px
  // size, the setting moves to "elsewhere", and no further message is added.
  m_files.QueuePath((other + "/Chart.PNG").toStdString());
  m_dialog->Action(TracerWindow::Command::SavePicture)->trigger();
  QImage saved(other + "/Chart.PNG");
  ASSERT_EQ(saved.size(), QSize(1065, 306));
  EXPECT_EQ(Stored("Graphics"), other);
  EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(MainWindowTest, CommandsWithoutACurveOrFileAreRefused) {
  WriteText("empty.txt", "");
  // Two answers are queued for the two loads: the empty file first, which fails with a message,
  // then an empty path, which cancels silently.
  m_files.QueuePath(m_data.filePath("empty.txt").toStdString());
  m_files.QueuePath("");
  using Command = TracerWindow::Command;
  for (Command command : {Command::Copy, Command::SavePicture, Command::SaveCalibration, Command::LoadCalibration,
                          Command::LoadCalibration})
    m_dialog->Action(command)->trigger();
  // Five commands give four messages: the three refusals and the failed first load, while the
  // cancelled second load adds none.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"No chart to copy: trace a picture or open a calibration file first",
                                                  "No chart to save: trace a picture or open a calibration file first",
                                                  "No curve to save: trace a picture or open a calibration file first",
                                                  "The file holds no calibration curve that can be drawn\n"
                                                  "cannot read the calibration file " +
                                                      m_data.filePath("empty.txt").toStdString() + ": it is empty"}));
  EXPECT_FALSE(m_dialog->CurvePresent());
  EXPECT_EQ(m_files.Calls().size(), 2u) << "only the two loads open a dialog";
}

TEST_F(MainWindowTest, OverlayClosedWithoutOkClearsACurveShownBefore) {
  LoadCurve();
  ASSERT_TRUE(m_dialog->CurvePresent());
  QGuiApplication::clipboard()->setImage(QImage(QSize(300, 200), QImage::Format_RGB32));
  m_dialog->Action(TracerWindow::Command::Paste)->trigger();
  ASSERT_TRUE(Overlay().isVisible());
  EXPECT_TRUE(m_dialog->CurvePresent()) << "a pasted picture does not touch the curve";
  // The pasted picture is closed through Discard, not Ok, which clears the curve loaded before
  // along with its name.
  Overlay().Action(ChartOverlay::Command::Discard)->trigger();
  Settle();
  EXPECT_FALSE(m_dialog->CurvePresent());
  EXPECT_EQ(m_dialog->ChartName(), "");
  EXPECT_TRUE(m_dialog->isEnabled());
  EXPECT_TRUE(m_dialog->findChild<QPushButton*>("helpButton")->isEnabled());
}

TEST_F(MainWindowTest, HelpShowsTheUserGuideAndTheAboutBoxItsVersion) {
  m_dialog->Action(TracerWindow::Command::Help)->trigger();
  // No help window is created while m_helpPath names no file.
  EXPECT_EQ(m_dialog->findChild<CHelpWindow*>(), nullptr) << "no help file, no window";

  // The guide's location comes from the PHONO_SOURCE_DIR environment variable.
  m_state.m_helpPath = std::string(qgetenv("PHONO_SOURCE_DIR").constData()) + "/docs/Curvitrace.html";
  m_dialog->Action(TracerWindow::Command::Help)->trigger();
  CHelpWindow* help = nullptr;
  // The help window is searched for among the top-level widgets, keeping one that is visible.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* candidate = qobject_cast<CHelpWindow*>(window); candidate && candidate->isVisible()) help = candidate;
  ASSERT_NE(help, nullptr);
  // As wide as the guide's widest unbreakable line needs (at least 900 px), no wider than the screen.
  EXPECT_EQ(help->height(), 780);
  EXPECT_GE(help->width(), 900);
  EXPECT_TRUE(help->toPlainText().contains("Extract Curve"));
  // All help windows are closed so that none stays open for the About box checks or later tests.
  CHelpWindow::CloseAll();

  AboutBox about(m_dialog.get());
  EXPECT_EQ(about.windowTitle(), "About Curvitrace");
  EXPECT_EQ(about.size(), QSize(255, 101));
  bool version = false;
  for (const QLabel* label : about.findChildren<QLabel*>())
    version |= label->text() == "Curvitrace, Version 1.0";
  EXPECT_TRUE(version);
}

TEST_F(MainWindowTest, DesktopSaveDialogOffersTheChartNameInItsFolder) {
  CQtFileChooser chooser(m_dialog.get());
  QStringList selected, filters;
  // A zero-delay timer fires once the modal file dialog's event loop is running; it reads the
  // preselected file and filters, then rejects the dialog so that SaveFile returns false.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    selected = dialog->selectedFiles();
    filters = dialog->nameFilters();
    dialog->reject();
  });
  std::string path;
  EXPECT_FALSE(chooser.SaveFile("txt", "mic 4.txt", m_state.m_calibDir.c_str(), path));
  // The preselected file is the suggested name inside the given folder.
  EXPECT_EQ(selected, QStringList{QString::fromStdString(m_state.m_calibDir + "/mic 4.txt")});
  EXPECT_EQ(filters, QStringList{"*.txt"});
}

TEST_F(MainWindowTest, LoadAGraphicAsksForAFileAndEndsWhenCancelled) {
  LoadCurve();
  m_files.QueuePath("");
  // Cancelling the picture dialog opens no overlay, and the curve loaded before is cleared as
  // well.
  m_dialog->Action(TracerWindow::Command::LoadPicture)->trigger();
  Settle();
  EXPECT_FALSE(Overlay().isVisible());
  EXPECT_FALSE(m_dialog->CurvePresent());
  ASSERT_EQ(m_files.Calls().size(), 1u);
  EXPECT_EQ(m_files.Calls()[0].defaultExt, "png");
  EXPECT_TRUE(m_dialog->isEnabled());
}

}  // namespace

namespace {

TEST(CurvitraceStartUp, ResolvesTheCalibrationAndPictureDirectoriesAndStoresThem) {
  QTemporaryDir config, install;
  // User-scope settings are redirected into a temporary folder, so the test reads and writes no
  // real settings.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
  {
    QSettings settings("QZ", "Phonometrica");
    settings.setValue("Preferences/InstallDataDir", install.path());
  }
  CurvitraceApp program;
  // At startup both folders are derived from the install data folder as its "CalibFiles" and
  // "Graphics" subfolders, and both are written back into the settings.
  ASSERT_TRUE(program.InitInstance());
  const TracerState& state = program.State();
  EXPECT_EQ(state.m_installDataDir, install.path().toStdString());
  EXPECT_EQ(state.m_calibDir, install.filePath("CalibFiles").toStdString());
  EXPECT_EQ(state.m_graphicsDir, install.filePath("Graphics").toStdString());
  QSettings settings("QZ", "Phonometrica");
  EXPECT_EQ(settings.value("Preferences/CalibFiles").toString(), install.filePath("CalibFiles"));
  EXPECT_EQ(settings.value("Preferences/Graphics").toString(), install.filePath("Graphics"));
  EXPECT_FALSE(state.m_exeDir.empty());
}

}  // namespace
