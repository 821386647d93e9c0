// The semi-transparent overlay: placement, opacity, dragging and sizing, the
// capture, extraction with Ok/Enter/Esc, its menu and its refusals.
#include "tests/tracer/ui/TracerFixture.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScreen>

namespace {

constexpr QSize kPictureSize(1100, 330);
// kBox is 1000 x 250, the same size as the plot rectangle, so a box placed on the plot maps one
// picture pixel to one chart pixel.
const QRect kBox(60, 40, 1000, 250);  // the chart's axes inside the picture
constexpr int kRowTolerance = 5;      // 1 dB

// The overlay's action for a command when the menu shows it, else null.
QAction* Item(QMenu* menu, ChartOverlay& overlay, ChartOverlay::Command command) {
  QAction* action = overlay.Action(command);
  return menu->actions().contains(action) ? action : nullptr;
}

// Overlay tests share the main-window fixture; the overlay is opened by dropping a saved chart
// picture on the main window.
class OverlayTest : public TracerFixture {
 protected:
  // Opens the overlay on a chart picture dropped on the main window.
  void OpenChart(QImage picture = ChartPicture(kPictureSize, kBox, WavyRow)) {
    // The file is named "maker chart.png" so that the chart name becomes "maker chart".
    m_dialog->DropFiles({QString::fromStdString(Save(picture, "maker chart.png"))});
    ASSERT_TRUE(Overlay().isVisible());
  }
  // Drags from a point of the window by delta.
  void Drag(QPoint from, QPoint delta, int steps = 2) {
    // The start point is given in overlay coordinates and mapped to the screen, where the drag
    // runs.
    const QPoint start = Overlay().mapToGlobal(from);
    DragOnScreen(start, start + delta, steps);
  }
  // Moves the overlay so that the picture's box lies on the plot rectangle.
  void AlignBox() {
    // With the plot at, say, (100, 200), the client area's top left must go to (40, 160) so that
    // the box's corner at (60, 40) lands on the plot's corner; the drag starts at (300, 150), a
    // point inside the picture.
    const QPoint target = Plot().topLeft() - kBox.topLeft();
    Drag(QPoint(300, 150), target - Overlay().ClientRect().topLeft());
    ASSERT_EQ(Overlay().ClientRect().topLeft(), target);
  }
  // Row(c) is the curve's row at chart column c, as held by the chart state.
  int Row(int column) const { return m_chart.m_rows[column]; }
};

TEST_F(OverlayTest, PictureByPathOpensFitted1To1OverThePlotWithTheMainWindowDisabled) {
  Store("alpha", QVariant());
  OpenChart();
  const QRect client = Overlay().ClientRect();
  EXPECT_EQ(client.size(), kPictureSize);
  EXPECT_EQ(client.center(), Plot().center());
  EXPECT_FALSE(m_dialog->isEnabled());
  EXPECT_EQ(m_dialog->ChartName(), "maker chart");
  EXPECT_FALSE(Overlay().HintsHidden());
  EXPECT_TRUE(Overlay().windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(Overlay().windowFlags() & Qt::FramelessWindowHint);
  // A missing opacity preference is written as 50 and gives the alpha 127.
  EXPECT_EQ(Stored("alpha").toInt(), 50);
  EXPECT_NEAR(Overlay().windowOpacity(), 127 / 255.0, 1e-3);
}

// Under a window manager a top-level window beside a modal main window gets no
// input, and a window on top of everything hides dialogs that are not its own.
TEST_F(OverlayTest, RunsModalWithTheDialogsHungOnItAndAsksForAPictureBeforeItShows) {
  OpenChart();
  EXPECT_TRUE(Overlay().isModal());
  EXPECT_EQ(Overlay().windowModality(), Qt::ApplicationModal);
  // While the overlay is open it owns the dialogs; m_dialogOwner records the parent they are
  // given.
  EXPECT_EQ(m_dialogOwner, &Overlay());

  bool overlayShownDuringTheDialog = true;
  // This hook runs while the file dialog is open and records whether the overlay was visible then.
  m_files.m_whileOpen = [&] { overlayShownDuringTheDialog = Overlay().isVisible(); };
  m_files.QueuePath(Save(ChartPicture(kPictureSize, kBox, WavyRow), "other.png"));
  // Ok closes the overlay and hands the dialogs back to the main window; the next load from the
  // main window then shows the overlay only once a picture has been chosen.
  Overlay().Action(ChartOverlay::Command::OkDone)->trigger();
  Settle();
  EXPECT_EQ(m_dialogOwner, m_dialog.get()) << "the main window has the dialogs back";
  m_dialog->Action(TracerWindow::Command::LoadPicture)->trigger();
  EXPECT_FALSE(overlayShownDuringTheDialog) << "no empty overlay over the file dialog";
  EXPECT_TRUE(Overlay().isVisible());
  EXPECT_EQ(Overlay().ClientRect().size(), kPictureSize);
  EXPECT_EQ(m_dialogOwner, &Overlay());
}

TEST_F(OverlayTest, StoredOpacityIsAppliedAndTheMenuChecksAndChangesIt) {
  Store("alpha", 70);
  OpenChart();
  EXPECT_NEAR(Overlay().windowOpacity(), 178 / 255.0, 1e-3);
  std::unique_ptr<QMenu> menu(Overlay().BuildPopupMenu());
  using Command = ChartOverlay::Command;
  const struct {
    Command command;
    const char* text;
    bool checked;
  } items[] = {{Command::Opacity70, "Opacity &70 %", true},
               {Command::Opacity50, "Opacity &50 %", false},
               {Command::Opacity30, "Opacity &30 %", false}};
  for (const auto& item : items) {
    // Each opacity item must be present, with its exact text, and checked only for the stored
    // value.
    QAction* action = Item(menu.get(), Overlay(), item.command);
    ASSERT_NE(action, nullptr) << item.text;
    EXPECT_EQ(action->text(), item.text);
    EXPECT_EQ(action->isChecked(), item.checked) << item.text;
  }
  EXPECT_EQ(menu->actions().last()->text(), "&Ok, done");
  Overlay().Action(Command::Opacity30)->trigger();
  EXPECT_NEAR(Overlay().windowOpacity(), 76 / 255.0, 1e-3);
  EXPECT_EQ(Stored("alpha").toInt(), 30);
}

TEST_F(OverlayTest, PictureTooLargeForTheDesktopIsShownScaledDownAndSaidSo) {
  const QSize desktop = QGuiApplication::primaryScreen()->geometry().size();
  // The picture is twice the desktop width; it is shown scaled down to lie wholly on the screen,
  // and its width to height ratio stays within 0.05 of the original.
  OpenChart(ChartPicture(QSize(desktop.width() * 2, 600), QRect(100, 100, 2000, 400), WavyRow));
  ASSERT_TRUE(Overlay().HasPicture()) << "never an empty overlay";
  const QRect client = Overlay().ClientRect();
  EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(Overlay().geometry())) << "whole on the screen";
  EXPECT_NEAR(double(client.width()) / client.height(), desktop.width() * 2 / 600.0, 0.05) << "aspect kept";
  EXPECT_TRUE(Overlay().Notice().contains("larger than the screen")) << Overlay().Notice().toStdString();
  EXPECT_TRUE(m_dialog->findChild<QLabel*>("menuHint")->text().contains("larger than the screen"));
}

// Arrows move the window by a pixel, Ctrl by ten; with Shift they size it by
// its right and bottom edges, so that a chart is lined up without a mouse.
TEST_F(OverlayTest, ArrowKeysMoveAndShiftArrowsSizeTheWindow) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QPoint moved;
    QSize grown;
  };
  const Case cases[] = {
      {Qt::Key_Left, Qt::NoModifier, {-1, 0}, {0, 0}},
      {Qt::Key_Down, Qt::ControlModifier, {0, 10}, {0, 0}},
      {Qt::Key_Right, Qt::ShiftModifier, {0, 0}, {1, 0}},
      {Qt::Key_Up, Qt::ShiftModifier | Qt::ControlModifier, {0, 0}, {0, -10}},
  };
  OpenChart();
  for (const Case& test : cases) {
    const QRect before = Overlay().geometry();
    QTest::keyClick(&Overlay(), test.key, test.modifiers);
    EXPECT_EQ(Overlay().geometry(), QRect(before.topLeft() + test.moved, before.size() + test.grown))
        << test.key << " " << test.modifiers;
  }
  // Using the keys hides the hints.
  EXPECT_TRUE(Overlay().HintsHidden());
}

// Without a compositor (the offscreen desktop has none) the window's opacity
// would do nothing: the picture is blended with the main window under it.
TEST_F(OverlayTest, WithoutACompositorThePictureIsBlendedWithTheMainWindowUnderIt) {
  m_dialog->show();
  Settle();
  QImage black(kPictureSize, QImage::Format_RGB32);
  black.fill(Qt::black);
  OpenChart(black);
  ASSERT_TRUE(Overlay().BlendsItself());
  EXPECT_TRUE(m_dialog->findChild<QLabel*>("menuHint")->text().contains("needs a compositor"));
  const QRect client = Overlay().ClientRect();
  const QImage shown = Overlay().grab().toImage();
  const QImage under = m_dialog->grab().toImage();

  // A point of the main window's chart background under the client area, away from the hints.
  const QPoint probe = Plot().topLeft() + QPoint(120, 60);
  const QColor seen = shown.pixelColor(probe - Overlay().geometry().topLeft());
  const QColor below = under.pixelColor(m_dialog->mapFromGlobal(probe));
  const double alpha = Overlay().AlphaPercent() / 100.0;
  // Black over the background blends to (1 - alpha) x below: with alpha 0.5 and a red of 255
  // below, about 127, within 3.
  EXPECT_NEAR(seen.red(), (1.0 - alpha) * below.red(), 3.0) << "black picture over the chart";
  EXPECT_NEAR(seen.green(), (1.0 - alpha) * below.green(), 3.0);
  EXPECT_TRUE(client.contains(probe));
}

TEST_F(OverlayTest, ExtractSetsTheCurveAndOkDoneKeepsItWithoutExtractingAgain) {
  OpenChart();
  AlignBox();
  Overlay().Action(ChartOverlay::Command::Extract)->trigger();
  ASSERT_TRUE(m_dialog->CurvePresent()) << testing::PrintToString(Messages());
  // Every seventh column from 20 to 973 must match the drawn curve within the tolerance; the ends
  // of the plot are left out.
  for (int c = 20; c < 980; c += 7)
    ASSERT_NEAR(Row(c), WavyRow(c), kRowTolerance) << "column " << c;
  // The capture has the plot's size, 1000 x 250.
  ASSERT_EQ(m_state.m_capture.size(), QSize(1000, 250));

  // A row set by hand shows whether Ok runs a second extraction: it stays 0 only if none runs.
  m_chart.m_rows[500] = 0;  // a second extraction would restore it
  Overlay().Action(ChartOverlay::Command::OkDone)->trigger();
  Settle();
  EXPECT_FALSE(Overlay().isVisible());
  EXPECT_EQ(Overlay().result(), QDialog::Accepted);
  EXPECT_TRUE(m_dialog->CurvePresent());
  EXPECT_EQ(Row(500), 0);
  EXPECT_EQ(m_dialog->ChartName(), "maker chart");
  EXPECT_TRUE(m_dialog->isEnabled());
}

TEST_F(OverlayTest, EscDiscardsTheCurveAndTheChartName) {
  OpenChart();
  AlignBox();
  Overlay().Action(ChartOverlay::Command::Extract)->trigger();
  ASSERT_TRUE(m_dialog->CurvePresent());
  QTest::keyClick(&Overlay(), Qt::Key_Escape);
  Settle();
  EXPECT_FALSE(Overlay().isVisible());
  EXPECT_EQ(Overlay().result(), QDialog::Rejected);
  // Esc rejects the overlay, clearing the curve, the chart name and the scaled image.
  EXPECT_FALSE(m_dialog->CurvePresent());
  EXPECT_EQ(m_dialog->ChartName(), "");
  EXPECT_TRUE(m_state.m_scaledImage.isNull());
}

TEST_F(OverlayTest, EnterBeforeAnyExtractionExtractsAndCloses) {
  OpenChart();
  AlignBox();
  // Return with no extraction done yet extracts the aligned curve first, then accepts.
  QTest::keyClick(&Overlay(), Qt::Key_Return);
  Settle();
  EXPECT_FALSE(Overlay().isVisible());
  EXPECT_EQ(Overlay().result(), QDialog::Accepted);
  EXPECT_TRUE(m_dialog->CurvePresent());
  EXPECT_NEAR(Row(300), WavyRow(300), kRowTolerance);
}

TEST_F(OverlayTest, EnterOnABlankPictureClosesAcceptedWithoutCurveButKeepsTheName) {
  QImage blank(kPictureSize, QImage::Format_RGB32);
  blank.fill(Qt::white);
  OpenChart(blank);
  // A white picture holds no curve: Enter still accepts and keeps the chart name, but sets no
  // curve and reports why.
  QTest::keyClick(&Overlay(), Qt::Key_Enter);
  Settle();
  EXPECT_EQ(Overlay().result(), QDialog::Accepted);
  EXPECT_FALSE(m_dialog->CurvePresent());
  EXPECT_EQ(m_dialog->ChartName(), "maker chart");
  EXPECT_EQ(Messages(), std::vector<std::string>{"No curve found in the picture's plot area: a sharper picture "
                                                 "with more contrast between the curve and the background may help"});
}

TEST_F(OverlayTest, DraggingMovesTheWindowAndHidesTheHintsForGood) {
  OpenChart();
  const QRect before = Overlay().geometry();
  // A drag started inside the client area moves the window by exactly the drag distance without
  // changing its size.
  Drag(QPoint(200, 100), QPoint(-37, 21));
  EXPECT_EQ(Overlay().geometry(), before.translated(-37, 21));
  EXPECT_TRUE(Overlay().HintsHidden());
  // A later command does not bring the hints back.
  Overlay().Action(ChartOverlay::Command::Extract)->trigger();
  EXPECT_TRUE(Overlay().HintsHidden());
}

TEST_F(OverlayTest, DraggingAnEdgeResizesAndThePictureIsStretchedToTheClientArea) {
  OpenChart();
  const QRect before = Overlay().geometry();
  // Quick steps: most come within 25 ms of the last handled one; the last is applied at the end.
  Drag(QPoint(before.width() - 2, before.height() - 2), QPoint(-100, 50), 10);
  EXPECT_EQ(Overlay().geometry(), QRect(before.topLeft(), before.size() + QSize(-100, 50)));
  EXPECT_TRUE(Overlay().HintsHidden());
  Overlay().grab();  // paints a frame
  // After a paint, the scaled image has the client area's current size, so the picture stretches
  // with the window.
  EXPECT_EQ(m_state.m_scaledImage.size(), Overlay().ClientRect().size());
}

TEST_F(OverlayTest, CaptureOfAnOverlayCoveringTheLeftHalfKeepsTheChartBackgroundOnTheRight) {
  QImage black(QSize(500, 250), QImage::Format_RGB32);
  black.fill(Qt::black);
  OpenChart(black);
  const QRect plot = Plot();
  const QPoint target = plot.topLeft();
  // The 500 x 250 black picture is moved onto the plot's top left corner and so covers its left
  // half.
  Drag(QPoint(100, 100), target - Overlay().ClientRect().topLeft());
  ASSERT_EQ(Overlay().ClientRect(), QRect(plot.topLeft(), QSize(500, 250)));
  // The capture covers the full 1000 x 250 plot: columns 0 to 499 come from the black picture,
  // columns 500 to 998 keep the chart background, and column 999 is the grey outline.
  ASSERT_EQ(Overlay().CapturePlotArea(), 1);
  const QImage& capture = m_state.m_capture;
  ASSERT_EQ(capture.size(), QSize(1000, 250));
  EXPECT_EQ(capture.pixel(250, 125), qRgb(0, 0, 0));
  EXPECT_EQ(capture.pixel(499, 10), qRgb(0, 0, 0));
  EXPECT_EQ(capture.pixel(500, 125), qRgb(255, 245, 220));
  EXPECT_EQ(capture.pixel(998, 125), qRgb(255, 245, 220));
  EXPECT_EQ(capture.pixel(999, 125), qRgb(128, 128, 128)) << "outline of the background";
}

TEST_F(OverlayTest, PasteAndCopyGoThroughTheClipboard) {
  OpenChart();
  AlignBox();
  Overlay().Action(ChartOverlay::Command::Copy)->trigger();
  const QImage copied = QGuiApplication::clipboard()->image();
  // The copy is the 1000 x 250 plot area; with the box aligned, its corner pixel is black.
  ASSERT_EQ(copied.size(), QSize(1000, 250));
  EXPECT_EQ(copied.pixel(0, 0), qRgb(0, 0, 0)) << "the box's corner lies on the plot's corner";

  QImage pasted(QSize(400, 200), QImage::Format_RGB32);
  pasted.fill(qRgb(10, 20, 30));
  QGuiApplication::clipboard()->setImage(pasted);
  Overlay().Action(ChartOverlay::Command::Paste)->trigger();
  // A pasted picture keeps its own size and is centred over the plot again.
  EXPECT_EQ(Overlay().ClientRect().size(), QSize(400, 200));
  EXPECT_EQ(Overlay().ClientRect().center(), Plot().center());
}

TEST_F(OverlayTest, DroppedFilesReplaceOrRemoveThePicture) {
  OpenChart();
  const std::string other = Save(QImage(QSize(300, 120), QImage::Format_RGB32), "OTHER.PNG");
  // The first file, a 300 x 120 picture, replaces the shown one and renames the chart; the second
  // does not exist and is ignored.
  DropOn(&Overlay(), {QString::fromStdString(other), m_data.filePath("ignored.png")});
  EXPECT_TRUE(Overlay().HasPicture());
  EXPECT_EQ(Overlay().ClientRect().size(), QSize(300, 120));
  EXPECT_EQ(m_dialog->ChartName(), "OTHER");

  // A .txt drop is refused with a message, and the overlay is left without a picture.
  DropOn(&Overlay(), {m_data.filePath("curve.txt")});
  EXPECT_FALSE(Overlay().HasPicture());
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"Calibration files are opened from the main window: close the overlay first"});
}

TEST_F(OverlayTest, RefusedPicturesAndMissingCapturesAreReported) {
  OpenChart();
  QFile broken(m_data.filePath("broken.png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a picture");
  broken.close();
  // A refused extension from the dialog leaves the picture shown but unusable.
  m_files.QueuePath(m_data.filePath("chart.gif").toStdString());
  Overlay().Action(ChartOverlay::Command::LoadAnother)->trigger();
  EXPECT_FALSE(Overlay().HasPicture());
  std::unique_ptr<QMenu> menu(Overlay().BuildPopupMenu());
  // Extract and Copy stay enabled without a picture and refuse when used, each adding its own
  // message.
  EXPECT_TRUE(Item(menu.get(), Overlay(), ChartOverlay::Command::Extract)->isEnabled());
  EXPECT_FALSE(Item(menu.get(), Overlay(), ChartOverlay::Command::Paste)->isEnabled()) << "empty clipboard";
  Overlay().Action(ChartOverlay::Command::Extract)->trigger();
  Overlay().Action(ChartOverlay::Command::Copy)->trigger();
  // Loading the damaged .png returns 0, and its message names the file and gives the reason in
  // parentheses.
  EXPECT_EQ(Overlay().LoadPicture(broken.fileName().toStdString()), 0);
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 4u) << testing::PrintToString(messages);
  EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + 3),
            (std::vector<std::string>{"Not a supported format", "No picture to trace: open a chart picture first",
                                      "No picture to copy: open a chart picture first"}));
  // The damaged file is named, with why it cannot be read.
  EXPECT_EQ(messages[3].rfind("Cannot open the picture: " + broken.fileName().toStdString() +
                                  " is not a picture in a format read here (",
                              0),
            0u)
      << messages[3];
  ASSERT_EQ(m_files.Calls().size(), 1u);
  // The picture dialog opened in the folder of the picture shown before.
  EXPECT_EQ(
      m_files.Calls()[0].initialDir,
      QFileInfo(QString::fromStdString(m_data.filePath("maker chart.png").toStdString())).absolutePath().toStdString());
}

}  // namespace

TEST_F(OverlayTest, EscNeverQuitsAndQuittingWithAnUnsavedCurveAsksToSaveDiscardOrGoBack) {
  using Choice = TracerServices::UnsavedChoice;
  struct Case {
    const char* name;
    Choice choice;
    std::string savedAs;  // the save dialog's answer; empty cancels it
    bool quits;
  };
  // Each case opens, aligns and accepts a traced curve, then quits with one answer to the
  // unsaved-curve question.
  const std::string saved = m_state.m_calibDir + "/traced.txt";
  const Case cases[] = {
      {"cancel goes back to the curve", Choice::Cancel, "", false},
      {"save, then the save dialog is cancelled", Choice::Save, "", false},
      {"save", Choice::Save, saved, true},
      {"discard", Choice::Discard, "", true},
  };
  for (const Case& test : cases) {
    m_dialog->show();
    OpenChart();
    AlignBox();
    Overlay().Action(ChartOverlay::Command::OkDone)->trigger();
    Settle();
    // An extracted and accepted curve counts as unsaved.
    ASSERT_TRUE(m_dialog->HasUnsavedCurve()) << test.name;
    // Esc on the main window closes nothing.
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    Settle();
    ASSERT_TRUE(m_dialog->isVisible()) << test.name;

    int asked = 0;
    // The question is counted so that each case can check it was asked exactly once per quit
    // attempt.
    m_unsavedAnswer = [&] {
      ++asked;
      return test.choice;
    };
    // A path is queued only for Save; an empty one cancels the save dialog, which keeps the window
    // open.
    if (test.choice == Choice::Save) m_files.QueuePath(test.savedAs);
    m_dialog->Action(TracerWindow::Command::Quit)->trigger();
    Settle();
    EXPECT_EQ(asked, 1) << test.name;
    EXPECT_EQ(!m_dialog->isVisible(), test.quits) << test.name;
    // The file exists only in the case whose save dialog returned a path.
    EXPECT_EQ(QFile::exists(QString::fromStdString(saved)), !test.savedAs.empty()) << test.name;
    if (!test.quits) {
      // Closing the window asks the same question again, so the count reaches 2 and the window
      // stays open.
      m_dialog->close();  // the window manager's close asks the same
      EXPECT_EQ(asked, 2) << test.name;
      EXPECT_TRUE(m_dialog->isVisible()) << test.name;
    }
    // The saved file and the answer hook are cleared so that the next case starts clean.
    QFile::remove(QString::fromStdString(saved));
    m_unsavedAnswer = nullptr;
  }
  // A loaded (or saved) curve quits without a question.
  m_dialog->show();
  // From here any question fails the test, since a curve loaded from a file is not unsaved.
  m_unsavedAnswer = [] {
    ADD_FAILURE() << "asked without unsaved work";
    return Choice::Cancel;
  };
  const std::string flat = m_state.m_calibDir + "/flat.txt";
  QFile file(QString::fromStdString(flat));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("20 0\n20000 0\n");
  file.close();
  m_files.QueuePath(flat);
  m_dialog->Action(TracerWindow::Command::LoadCalibration)->trigger();
  ASSERT_TRUE(m_dialog->CurvePresent());
  m_dialog->Action(TracerWindow::Command::Quit)->trigger();
  EXPECT_FALSE(m_dialog->isVisible());
}
