/*
 * Each test starts the application through the fixture, works the main window by clicking its
 * controls or sending it mouse events, then checks the widgets, the audio layer, the settings
 * store and the prompt's history of shown messages. Any file name a dialog would ask for is queued
 * on m_files before the click, and any answer to a question is queued on m_prompt. Measure() runs
 * a whole measurement before a test checks its curve, its saved samples or a replay of them.
 * Curve() copies the curve so two runs can be compared point by point.
 */
#include "tests/app/MainWindowFixture.h"

#include "app/AboutDialog.h"
#include "app/GraphWidget.h"
#include "app/LevelMeter.h"
#include "app/MicrophoneDialog.h"
#include "app/StepArrows.h"
#include "common/ui/CHelpWindow.h"
#include "wave/CWave.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <fstream>

namespace {

// The start button's caption while nothing runs; a test compares it after a measurement ends to
// see that the button went back to its idle face.
const char* const kStartText = "+ S &T A R T +\nC A P T U R E";

// Reads the settings store itself rather than the window, so a test sees what was actually written
// under the Preferences group; a missing key reads as 0 through toInt.
int32_t StoredInt(const char* name) {
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "QZ", "Phonometrica");
  return settings.value(QString("Preferences/") + name).toInt();
}

// The stored values are not shown as they are: gain 30 and volume 40 both show as 24 on their
// sliders, and Fmin=100 shows as 80 Hz, while Fmax=800 stays 800 Hz.
TEST_F(MainWindowTest, InitialisationFromStoredPreferences) {
  Store("AudioInGain=30\nVolume=40\nAudioInPeripheral=MICRO\nFmin=100\nFmax=800\n");
  Start();
  MainWindowControls& c = Controls();
  EXPECT_EQ(c.m_gainSlider->value(), 24);
  EXPECT_EQ(c.m_volumeSlider->value(), 24);
  // Until the window's first timer tick the input keeps the gain from the stored value, an
  // amplitude factor of 10^(18/20), about 7.94.
  EXPECT_NEAR(Audio().InputGain(), std::pow(10.0, 18.0 / 20), 1e-12) << "stored 30 until the first tick";
  EXPECT_STREQ(Audio().InputName(), "Simulated microphone") << "chosen by containment";
  EXPECT_EQ(c.m_inputList->currentText(), QString("Simulated microphone"));
  EXPECT_EQ(m_app->m_state.m_activity.InputOpen(), false) << "the input is not opened at start";
  EXPECT_EQ(c.m_fMinBox->text(), QString("80 Hz"));
  EXPECT_EQ(c.m_fMaxBox->text(), QString("800 Hz"));

  // The slider's 24 reaches the audio within 2000 ms: 10^(12/20) is about 3.98, just under the 4.0
  // the wait looks for, and the same 24 is then written back to the store.
  ASSERT_TRUE(WaitFor([&] { return Audio().InputGain() < 4.0; }, 2000));
  EXPECT_NEAR(Audio().InputGain(), std::pow(10.0, 12.0 / 20), 1e-12);
  EXPECT_EQ(StoredInt("AudioInGain"), 24);
}

TEST_F(MainWindowTest, FrequencySteppersWalkTheTableAndAskBeforeDroppingTheCurve) {
  Start();
  MainWindowControls& c = Controls();
  QStringList seen;
  // Seven presses walk down the frequency table; the seventh repeats 2 Hz because the lowest entry
  // cannot be stepped past.
  for (int i = 0; i < 7; ++i) {
    c.m_fMinStepper->DownArrow()->click();
    seen << c.m_fMinBox->text();
  }
  EXPECT_EQ(seen.join(","), QString("14 Hz,10 Hz,8 Hz,6 Hz,4 Hz,2 Hz,2 Hz"));
  // Pressing up at the upper end leaves it at its top value.
  c.m_fMaxStepper->UpArrow()->click();
  EXPECT_EQ(c.m_fMaxBox->text(), QString("20 kHz")) << "the upper end cannot be raised past 20 kHz";
  EXPECT_TRUE(m_prompt.History().empty()) << "no curve, no question";

  // A curve measured from 100 Hz, then the lower end stepped from 100 to 80 Hz.
  m_window->SetFMin(100, true);
  m_app->m_state.m_view.m_measuredFMin = 100;
  m_app->m_state.m_view.m_measuredFMax = 20000;
  for (int i = 0; i < 20; ++i)
    m_app->m_graph.AddPoint(-20.0);
  ASSERT_TRUE(m_app->m_graph.HasData());

  // The answer is queued before the click that asks; with No the step is undone and the box and
  // curve stay as they were.
  m_prompt.QueueAnswer(CPrompt::Answer::No);
  c.m_fMinStepper->DownArrow()->click();
  ASSERT_EQ(m_prompt.History().size(), 1u);
  EXPECT_TRUE(m_prompt.History()[0].question);
  EXPECT_EQ(m_prompt.History()[0].text,
            "The curve was measured from 100 Hz to 20000 Hz.\nDiscard it to show this range?");
  EXPECT_EQ(c.m_fMinBox->text(), QString("100 Hz")) << "No keeps the curve and its range";
  EXPECT_TRUE(m_app->m_graph.HasData());

  // With Yes the step goes through, the curve is dropped and the measured lower end goes back to
  // 0.
  m_prompt.QueueAnswer(CPrompt::Answer::Yes);
  c.m_fMinStepper->DownArrow()->click();
  EXPECT_EQ(c.m_fMinBox->text(), QString("80 Hz"));
  EXPECT_FALSE(m_app->m_graph.HasData()) << "Yes discards the curve";
  EXPECT_EQ(m_app->m_state.m_view.m_measuredFMin, 0.0);
}

// Measures, saves the samples, loads them back for a replay and checks that the replayed curve
// matches the measured one.
TEST_F(MainWindowTest, WholeMeasurementThenSaveAndReplayToTheSameCurve) {
  Start();
  CGraphPlot& plot = m_app->m_painter.Plot();
  // A nonzero cursor column, so its return to 0 shows that the measurement hid the read-out.
  plot.m_cursorColumn = 500;
  ASSERT_TRUE(Measure()) << Messages();
  EXPECT_EQ(plot.m_cursorColumn, 0) << "a new measurement hides the read-out";
  MainWindowControls& c = Controls();
  EXPECT_FALSE(c.m_startButton->isChecked());
  EXPECT_EQ(c.m_startButton->Caption(), QString(kStartText));
  EXPECT_EQ(m_app->m_state.m_activity.InputOpen(), false);
  EXPECT_FALSE(Audio().CaptureThreadExists());
  EXPECT_EQ(c.m_inputButton->Caption(), QString("&Open input"));
  EXPECT_EQ(m_app->m_state.m_view.m_graphCaption, "Phonometrica Capture");
  EXPECT_EQ(m_app->m_graph.PointCount(), ResponseCurve::kMaxPoints);
  // At least 48000 samples, one second at the 48000 Hz rate the recordings use.
  EXPECT_GE(Audio().SavedLength(), 48000);
  const std::vector<double> measured = Curve();

  const std::string path = m_files_dir.filePath("sweep.wav").toStdString();
  // The queued path is what the save dialog returns, so the file lands in the test's own folder.
  m_files.Queue(path);
  c.m_saveButton->click();
  ASSERT_TRUE(QFile::exists(QString::fromStdString(path))) << Messages();
  EXPECT_TRUE(m_prompt.History().empty()) << Messages();

  // With real-time playing on, the replay is still running when the next lines check it, which the
  // assert on Replaying() makes sure of.
  PlayInRealTime(true);
  plot.m_cursorColumn = 500;
  m_files.Queue(path);
  c.m_loadButton->click();
  EXPECT_EQ(plot.m_cursorColumn, 0) << "a replay hides the read-out";
  EXPECT_EQ(m_files.m_lastInitialDir, m_files_dir.path().toStdString()) << "Load opens where Save wrote";
  // Loading again during the replay ends the first replay before its samples go.
  ASSERT_TRUE(Audio().Replaying()) << Messages();
  // A second Load while the first replay plays; a replay must still be running afterwards.
  m_files.Queue(path);
  c.m_loadButton->click();
  EXPECT_TRUE(Audio().Replaying()) << Messages();
  // Real-time playing is turned off again so that the rest of the replay can finish within the
  // wait below.
  PlayInRealTime(false);
  EXPECT_EQ(m_app->m_state.m_view.m_graphCaption, "Playing \"sweep\"");
  ASSERT_TRUE(WaitFor([&] {
    return !Audio().Replaying() && c.m_startButton->isEnabled() && !c.m_startButton->isChecked();
  })) << Messages();
  // Lets queued events run so that the caption set at the end of the replay is in place before it
  // is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(m_app->m_state.m_view.m_graphCaption, "Recording \"sweep\"")
      << "the caption keeps the file's name, no longer playing";
  EXPECT_TRUE(m_prompt.History().empty()) << Messages();
  EXPECT_EQ(m_app->m_graph.PointCount(), ResponseCurve::kMaxPoints);
  EXPECT_FALSE(Audio().RecordingLoaded()) << "the end of the replay frees the samples";
  const std::vector<double> replayed = Curve();
  // Counts the points that moved by more than 0.5 between measurement and replay; up to 5 of
  // kMaxPoints may differ.
  int differing = 0;
  for (size_t i = 0; i < measured.size(); ++i)
    differing += std::fabs(measured[i] - replayed[i]) > 0.5 ? 1 : 0;
  EXPECT_LE(differing, 5) << "the replay retraces the measured curve";
}

// Writes a 16-bit PCM WAV file without tags.
void WritePlainWav(const std::string& path, int channels, int frames) {
  // Builds the 44-byte header: the RIFF size is 36 + data, a 16-byte fmt chunk with format 1
  // (PCM), the channel count, 48000 Hz, a byte rate of 48000 × channels × 2 and a block align of
  // channels × 2, then 16 bits. For 2 channels and 500000 frames, data is 2,000,000 bytes and the
  // RIFF size 2,000,036.
  std::ofstream out(path, std::ios::binary);
  // Each value's bytes go out in the order they lie in memory.
  auto le32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto le16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t data = static_cast<uint32_t>(frames * channels * 2);
  out.write("RIFF", 4);
  le32(36 + data);
  out.write("WAVEfmt ", 8);
  le32(16);
  le16(1);
  le16(static_cast<uint16_t>(channels));
  le32(48000);
  le32(48000u * channels * 2);
  le16(static_cast<uint16_t>(channels * 2));
  le16(16);
  out.write("data", 4);
  le32(data);
  // The samples are all zero, which is enough for tests of the header.
  const std::string zeros(data, '\0');
  out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

// Each file is refused with its own message, and after every refusal nothing replays and the start
// button stays usable.
TEST_F(MainWindowTest, RefusedRecordingsShowTheirMessagesAndNothingReplays) {
  Start();
  const std::string dir = m_files_dir.path().toStdString();
  // Writes a file of 'x' bytes with no header at all, of the given size.
  auto sized = [&](const char* name, size_t bytes) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    return path;
  };
  const std::string stereo = dir + "/stereo.wav";
  // A stereo file; its frame count keeps it from being refused for length, so the format check
  // gives the message.
  WritePlainWav(stereo, 2, 500000);
  const std::string shortWave = dir + "/brief.wav";
  // 48000 mono frames make 1.0 s at 48000 Hz, the length the message quotes.
  WritePlainWav(shortWave, 1, 48000);
  const std::string foreign = dir + "/foreign.wav";
  {
    CWave wave;
    wave.InitWave();
    ASSERT_TRUE(wave.CreateWave(foreign.c_str()));
    for (int i = 0; i < 1000000; ++i)
      ASSERT_TRUE(wave.WriteSample(static_cast<int16_t>(i % 100)));
    CUtil::CopyText(wave.m_newArtist, "Another Recorder");
    ASSERT_TRUE(wave.CloseWave(true));
  }
  struct Case {
    std::string path;
    const char* message;
  };
  const Case cases[] = {
      {sized("short.wav", 1919999), "short.wav is not a WAV file"},
      {sized("long.wav", 2200001), "long.wav is not a WAV file"},
      {shortWave, "brief.wav is too short for a recording: it holds 1.0 s of sound, a recording at least 20.8 s"},
      {stereo,
       "stereo.wav holds 48000 Hz stereo 16-bit integer samples; recordings are 48000 Hz mono 16-bit integer samples"},
      {foreign, "foreign.wav was not recorded by Phonometrica (its artist is \"Another Recorder\")"},
  };
  // The history is cleared for each case so that exactly one message can be required per file.
  for (const Case& c : cases) {
    m_prompt.ClearHistory();
    m_files.Queue(c.path);
    Controls().m_loadButton->click();
    ASSERT_EQ(m_prompt.History().size(), 1u) << c.path;
    EXPECT_EQ(m_prompt.History()[0].text, c.message) << c.path;
    EXPECT_FALSE(Audio().Replaying()) << c.path;
    EXPECT_TRUE(Controls().m_startButton->isEnabled()) << c.path;
  }
}

// The stored microphone is not applied at start; the first press of Start asks whether to apply
// it, and Yes turns the calibration button on.
TEST_F(MainWindowTest, CalibrationQuestionAtStartAndCalibrationButtonStates) {
  QTemporaryDir calib;
  WriteCalibration(calib, "RefMic", "Example calibration\n20 1.0\n1000 0.0\n20000 -2.0\n", "MicroSelected=RefMic\n");
  Start();
  IndicatorButton* button = Controls().m_calibButton;
  EXPECT_FALSE(button->isChecked());

  m_prompt.QueueAnswer(CPrompt::Answer::Yes);
  Controls().m_startButton->click();
  ASSERT_FALSE(m_prompt.History().empty());
  EXPECT_TRUE(m_prompt.History()[0].question) << Messages();
  EXPECT_NE(m_prompt.History()[0].text.find("RefMic"), std::string::npos) << Messages();
  EXPECT_TRUE(button->isChecked());
  EXPECT_EQ(button->Caption(), QString("&Microphone\ncalibration applied"));
  EXPECT_EQ(button->Face(), QColor(255, 180, 180));
  // The second press stops the measurement; the caption is read only once the measuring state has
  // ended.
  Controls().m_startButton->click();  // stop
  ASSERT_TRUE(WaitFor([&] { return !m_app->m_state.m_activity.Measuring(); }));
  EXPECT_EQ(m_app->m_state.m_view.m_graphCaption, "Phonometrica Capture with microphone \"RefMic\"");

  // Clicking an applied calibration turns it off straight away, with no dialog.
  button->click();
  EXPECT_FALSE(button->isChecked()) << "an applied calibration is switched off without asking";
  EXPECT_EQ(button->Caption(), QString("Select &microphone\ncalibration"));

  // The dialog opens on the stored microphone; OK applies it, Cancel forgets it.
  struct Case {
    const char* buttonId;
    bool on;
  };
  // The button is turned off first so that each click opens the dialog. button->click() does not
  // return until the dialog closes, so the zero-time single shot runs inside the dialog's modal
  // loop to read the name shown and press the case's button.
  for (const Case& c : {Case{"okButton", true}, Case{"cancelButton", false}}) {
    if (button->isChecked()) button->click();
    QString shownName;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<MicrophoneDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      shownName = dialog->findChild<QLabel*>("microphoneName")->text();
      dialog->findChild<QPushButton*>(c.buttonId)->click();
    });
    button->click();
    EXPECT_EQ(shownName, QString("RefMic"));
    EXPECT_EQ(button->isChecked(), c.on) << c.buttonId;
  }
  // After the Cancel case the stored microphone is empty.
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "QZ", "Phonometrica");
  EXPECT_EQ(settings.value("Preferences/MicroSelected").toString(), QString());
}

// Opening the input starts a capture thread and moves the meter; closing it stops the thread and
// changes the meter's top segment back.
TEST_F(MainWindowTest, InputButtonOpensAndClosesTheCaptureAndTheMeterFollows) {
  Start();
  MainWindowControls& c = Controls();
  c.m_inputButton->click();
  EXPECT_TRUE(c.m_inputButton->isChecked());
  EXPECT_EQ(c.m_inputButton->Caption(), QString("Cl&ose input"));
  EXPECT_EQ(m_app->m_state.m_activity.InputOpen(), true);
  EXPECT_TRUE(Audio().CaptureThreadExists());
  // Noise only: the upper segments stay unlit, in the open input's blue.
  ASSERT_TRUE(WaitFor([&] { return c.m_meter->SegmentShown(31) == 2; }, 2000));

  // Closing the input ends the capture thread; segment 31 then shows a different value from the
  // one it showed while open.
  c.m_inputButton->click();
  EXPECT_FALSE(c.m_inputButton->isChecked());
  EXPECT_EQ(c.m_inputButton->Caption(), QString("&Open input"));
  EXPECT_EQ(m_app->m_state.m_activity.InputOpen(), false);
  EXPECT_FALSE(Audio().CaptureThreadExists());
  ASSERT_TRUE(WaitFor([&] { return c.m_meter->SegmentShown(31) == 7; }, 2000));
  EXPECT_TRUE(m_prompt.History().empty()) << Messages();
}

// With no curve and no capture, the picture and save buttons each refuse with a message before any
// file dialog, and the two messages are joined by '|'.
TEST_F(MainWindowTest, CurvePictureHelpAndPrintCommands) {
  Start();
  MainWindowControls& c = Controls();
  c.m_curveButton->click();
  c.m_saveButton->click();
  EXPECT_EQ(Messages(), "No response curve on screen|No new capture performed|");
  EXPECT_EQ(m_files.m_asked, 0) << "no dialog before the refusal";

  m_prompt.ClearHistory();
  // Waits until the graph has been painted once before adding 500 points and asking for the
  // picture.
  ASSERT_TRUE(WaitFor([&] { return m_window->Graph()->Painted(); }, 5000));
  for (int i = 0; i < 500; ++i)
    m_app->m_graph.AddPoint(-30.0 + i * 0.01);
  const std::string png = m_files_dir.filePath("curve.png").toStdString();
  m_files.Queue(png);
  c.m_curveButton->click();
  // The picture is the graph's own size, 1065 by 455.
  EXPECT_TRUE(QImage(QString::fromStdString(png)).size() == QSize(1065, 455)) << Messages();
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "QZ", "Phonometrica");
  // The picture's path is kept in the store under Preferences/Curves.
  EXPECT_EQ(settings.value("Preferences/Curves").toString().toStdString(), png);

  // Printing writes print.pdf into the test's file folder.
  c.m_printButton->click();
  EXPECT_TRUE(QFile::exists(m_files_dir.filePath("print.pdf"))) << Messages();

  // The guide is read from the source tree, whose folder comes from the PHONO_SOURCE_DIR
  // environment variable.
  CUtil::CopyText(m_app->m_state.m_helpPath, (qgetenv("PHONO_SOURCE_DIR") + "/docs/Phonometrica.html").constData());
  c.m_helpButton->click();
  CHelpWindow* help = m_window->findChild<CHelpWindow*>();
  ASSERT_NE(help, nullptr);
  QCoreApplication::processEvents();
  // The help window must lie within the screen's available area, the part not taken by panels.
  const QRect free = m_window->screen()->availableGeometry();
  EXPECT_TRUE(free.contains(help->frameGeometry())) << "the guide fits the screen";
  // Its example command lines cannot wrap: the window widens for them, up to the screen's width.
  EXPECT_TRUE(help->horizontalScrollBar()->maximum() == 0 || help->width() >= free.width() - CHelpWindow::kScreenMargin)
      << help->width() << " of " << free.width();
  EXPECT_TRUE(help->toPlainText().contains("Messages and what they mean"));
  EXPECT_TRUE(m_prompt.History().empty()) << Messages();
}

// Sends a mouse event straight to the widget: moves carry no button of their own, presses and
// releases carry the left button, and buttons gives the state after the event. sendEvent delivers
// it at once, so the next line can read the cursor fields.
void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// Pressing and dragging sets the read-out; releasing keeps it; moving without the button does
// nothing.
TEST_F(MainWindowTest, CursorReadOutFollowsTheMouseOverThePlot) {
  Start();
  // At the size hint the graph is at its own size, 1065 by 455, so no scaling stands between mouse
  // and plot.
  m_window->resize(m_window->sizeHint());
  QCoreApplication::processEvents();
  ASSERT_EQ(m_window->Graph()->size(), QSize(1065, 455)) << "the graph at its own size";
  const CGraphPlot& plot = m_app->m_painter.Plot();
  // The plot's origin lies at (33, 433) in the graph; at(x, y) counts y upward from it.
  const QPoint origin = m_window->Graph()->mapTo(m_window.get(), QPoint(33, 433));
  auto at = [&](int x, int y) { return origin + QPoint(x, -y); };

  SendMouse(m_window.get(), QEvent::MouseButtonPress, at(500, 200), Qt::LeftButton);
  EXPECT_EQ(plot.m_cursorColumn, 500);
  EXPECT_EQ(plot.m_cursorY, 200);
  SendMouse(m_window.get(), QEvent::MouseMove, at(640, 100), Qt::LeftButton);
  EXPECT_EQ(plot.m_cursorColumn, 640);
  EXPECT_EQ(plot.m_cursorY, 100);
  SendMouse(m_window.get(), QEvent::MouseButtonRelease, at(640, 100), Qt::NoButton);
  EXPECT_EQ(plot.m_cursorColumn, 640) << "the read-out stays after the release";
  SendMouse(m_window.get(), QEvent::MouseMove, at(700, 100), Qt::NoButton);
  EXPECT_EQ(plot.m_cursorColumn, 640) << "moves without the button change nothing";

  struct Case {
    int x, y, column;
  };
  // Columns 0 and 1000 are read as they are, while a press at y 0 or at column 1001 reads as
  // column -1.
  for (const Case& c : {Case{0, 100, 0}, Case{1000, 100, 1000}, Case{300, 0, -1}, Case{1001, 100, -1}}) {
    SendMouse(m_window.get(), QEvent::MouseButtonPress, at(c.x, c.y), Qt::LeftButton);
    EXPECT_EQ(plot.m_cursorColumn, c.column) << c.x << "," << c.y;
    SendMouse(m_window.get(), QEvent::MouseButtonRelease, at(c.x, c.y), Qt::NoButton);
  }
}

// In a smaller window the graph is shown scaled; a click still reads the
// column of the base picture under the mouse.
TEST_F(MainWindowTest, CursorReadOutMapsThroughTheScaledGraph) {
  // A smaller window shows the graph scaled, keeping its aspect ratio.
  Start();
  m_window->resize(800, 470);
  QCoreApplication::processEvents();
  const GraphWidget* graph = m_window->Graph();
  const QRect shown = graph->ImageRect();
  ASSERT_LT(shown.width(), 1065);
  // The factor from picture pixels to screen pixels; a picture shown 852 pixels wide gives 0.8.
  const double scale = shown.width() / 1065.0;
  EXPECT_NEAR(shown.height() / 455.0, scale, 0.01) << "the aspect is kept";
  const CGraphPlot& plot = m_app->m_painter.Plot();
  for (const int column : {0, 250, 640, 1000}) {
    // Aims at the middle of the picture pixel before scaling, so rounding lands inside it; a
    // tolerance of 2 allows for scaling back.
    const QPointF inImage(33 + column + 0.5, 433 - 200 + 0.5);
    const QPoint at = graph->mapTo(m_window.get(), shown.topLeft() + (inImage * scale).toPoint());
    SendMouse(m_window.get(), QEvent::MouseButtonPress, at, Qt::LeftButton);
    EXPECT_NEAR(plot.m_cursorColumn, column, 2) << column;
    EXPECT_NEAR(plot.m_cursorY, 200, 2) << column;
    SendMouse(m_window.get(), QEvent::MouseButtonRelease, at, Qt::NoButton);
  }
}

// Quitting while a replay plays asks first; Yes ends playback and capture before the samples are
// freed.
TEST_F(MainWindowTest, QuitDuringReplayStopsThePlaybackBeforeFreeingTheSamples) {
  Start();
  ASSERT_TRUE(Measure()) << Messages();
  const std::string path = m_files_dir.filePath("quit.wav").toStdString();
  m_files.Queue(path);
  Controls().m_saveButton->click();
  PlayInRealTime(true);
  m_files.Queue(path);
  Controls().m_loadButton->click();
  ASSERT_TRUE(Audio().Replaying()) << Messages();
  ASSERT_TRUE(Audio().PlaybackThreadExists());

  // Quit asks first while something plays; No keeps everything running.
  Controls().m_quitButton->click();
  // No answer was queued, and after the click the replay and the window are unchanged.
  EXPECT_TRUE(Audio().Replaying());
  EXPECT_TRUE(m_window->isVisible());
  ASSERT_EQ(m_prompt.History().size(), 1u);
  EXPECT_TRUE(m_prompt.History()[0].question);
  // With Yes the playback thread is gone before the samples are freed, and the window closes.
  m_prompt.QueueAnswer(CPrompt::Answer::Yes);
  Controls().m_quitButton->click();
  EXPECT_FALSE(Audio().PlaybackThreadExists());
  EXPECT_FALSE(Audio().Replaying());
  EXPECT_FALSE(Audio().RecordingLoaded());
  EXPECT_FALSE(Audio().CaptureThreadExists());
  EXPECT_FALSE(m_window->isVisible());
}

// The start button stops a replay as it stops a measurement; the save dialogs
// offer a name and open where the recordings and pictures go.
TEST_F(MainWindowTest, StartButtonStopsAReplayAndSaveDialogsOfferANameAndFolder) {
  // Pressing Start during a replay ends it without starting a measurement; the save dialogs
  // suggest a file name.
  Start();
  ASSERT_TRUE(Measure()) << Messages();
  const std::string path = m_files_dir.filePath("stop.wav").toStdString();
  m_files.Queue(path);
  Controls().m_saveButton->click();
  // The name suggested for a recording begins "Capture " and ends ".wav".
  EXPECT_EQ(m_files.m_lastPattern.rfind("Capture ", 0), 0u) << m_files.m_lastPattern;
  EXPECT_EQ(m_files.m_lastPattern.substr(m_files.m_lastPattern.size() - 4), ".wav") << m_files.m_lastPattern;
  PlayInRealTime(true);
  m_files.Queue(path);
  Controls().m_loadButton->click();
  ASSERT_TRUE(Audio().Replaying()) << Messages();
  // Waits until part of the curve has been replayed, so the stop comes in the middle of the
  // replay.
  ASSERT_TRUE(WaitFor([&] { return m_app->m_graph.PointCount() > 20; })) << "part of the curve replayed";
  IndicatorButton* start = Controls().m_startButton;
  EXPECT_TRUE(start->isEnabled());
  EXPECT_TRUE(start->isChecked()) << "the start button offers to stop the replay";
  start->click();
  EXPECT_FALSE(Audio().Replaying());
  EXPECT_FALSE(Audio().PlaybackThreadExists());
  EXPECT_FALSE(start->isChecked());
  EXPECT_EQ(m_app->m_state.m_activity.Measuring(), false) << "stopping a replay starts no measurement";
  EXPECT_EQ(m_app->m_state.m_view.m_graphCaption, "Recording \"stop\"") << "stopped: no longer playing";
  PlayInRealTime(false);

  // The empty path cancels the picture dialog; only the suggested name, taken from the recording,
  // is checked.
  m_files.Queue("");
  Controls().m_curveButton->click();
  EXPECT_EQ(m_files.m_lastPattern, "stop.png") << "the curve is offered the recording's name";
}

// Every label of the main window, the microphone dialog and the About box shows
// its whole text ("-12dB" once showed as "12dE").
TEST_F(MainWindowTest, LabelsShowTheirWholeText) {
  // The dialogs are built here only so that their labels can be measured.
  Start();
  MicrophoneDialog micro(*m_app, m_prompt, m_files, m_window.get());
  AboutDialog about(m_window.get());
  for (QWidget* window : std::initializer_list<QWidget*>{m_window.get(), &micro, &about}) {
    window->show();
    QCoreApplication::processEvents();
    for (QLabel* label : window->findChildren<QLabel*>()) {
      // Empty labels and labels of several lines are skipped, since horizontalAdvance measures a
      // single line.
      if (label->text().isEmpty() || label->text().contains('\n')) continue;
      // A label's '&' marks its Alt+letter and is not drawn.
      const QString shown = label->buddy() != nullptr ? QString(label->text()).remove('&') : label->text();
      EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(shown)) << label->text().toStdString();
    }
  }
}

// A stored output named by the former name of the default entry still selects it.
TEST_F(MainWindowTest, DefaultOutputIsNamedForLinuxAndFoundByItsFormerName) {
  // The store names the default output by its former name.
  Store("AudioOutPeripheral=Windows Audio Mapper\n");
  Start();
  QComboBox* list = Controls().m_outputList;
  // The default output is the last entry of the list.
  EXPECT_EQ(list->currentIndex(), list->count() - 1);
  EXPECT_EQ(list->currentText(), QString("System default output"));
  EXPECT_FALSE(list->isEditable()) << "a typed name would add a device that does not exist";
}

// Applying a calibration to a curve on screen takes its correction off at once;
// removing it puts the curve back.
TEST_F(MainWindowTest, CalibrationChangeRedrawsTheCurveOnScreen) {
  // A calibration of +6 dB across the range: applying it lowers every point by 6 dB, checked at
  // every 100th point to within 1e-9.
  QTemporaryDir calib;
  WriteCalibration(calib, "Tilt", "Flat tilt\n20 6.0\n20000 6.0\n", "");
  Start();
  ASSERT_TRUE(Measure()) << Messages();
  const std::vector<double> measured = Curve();
  IndicatorButton* button = Controls().m_calibButton;
  // Runs inside the dialog's modal loop, picks the first microphone and presses OK.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* list = dialog->findChild<QListWidget*>("microphoneList");
    ASSERT_NE(list, nullptr);
    list->setCurrentRow(0);
    dialog->findChild<QPushButton*>("okButton")->click();
  });
  button->click();
  ASSERT_TRUE(button->isChecked()) << Messages();
  const std::vector<double> applied = Curve();
  for (size_t i = 0; i < measured.size(); i += 100)
    EXPECT_NEAR(applied[i], measured[i] - 6.0, 1e-9) << i;
  EXPECT_EQ(m_app->m_state.m_view.m_graphCaption, "Phonometrica Capture with microphone \"Tilt\"");
  // Turning the calibration off brings back the measured values.
  button->click();
  EXPECT_FALSE(button->isChecked());
  const std::vector<double> removed = Curve();
  for (size_t i = 0; i < measured.size(); i += 100)
    EXPECT_NEAR(removed[i], measured[i], 1e-9) << i;
}

}  // namespace
