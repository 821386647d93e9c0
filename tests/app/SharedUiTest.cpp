/*
 * Tests the shared help window, folder chooser and prompt against a live QApplication. Each helper
 * except the help window blocks in a modal exec(), so the test first queues a zero-delay timer
 * that fires inside that dialog's own event loop, finds the dialog through activeModalWidget,
 * records what it showed and answers it. One answer must be queued before each call that opens a
 * dialog, or the call never returns. TestApplication() runs first in every test so the widgets
 * have an application.
 */
#include "common/ui/BrowseForFolder.h"
#include "common/ui/CHelpWindow.h"
#include "common/ui/CQtPrompt.h"
#include "tests/app/QtTestMain.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Answers the folder chooser that the next exec() opens.
void AnswerFolderDialog(bool accept, QString* caption) {
  // A zero-delay timer fires only once the next blocking call has entered the dialog's event loop,
  // so by then the chooser is the active modal widget.
  QTimer::singleShot(0, [accept, caption] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    *caption = dialog->windowTitle();
    // Accepting hands the folder the dialog holds back to BrowseForFolder; accept is reached
    // through Qt's meta-object system by its slot name, while reject is called directly as the
    // cancel case.
    if (accept)
      QMetaObject::invokeMethod(dialog, "accept");
    else
      dialog->reject();
  });
}

// The guide opens at 900 x 780 or as wide as a line that cannot wrap needs,
// within the screen and centred on its owner, with no horizontal scroll bar.
TEST(SharedUi, HelpWindowShowsTheGuideOverItsOwnerAndReplacesTheOldOne) {
  TestApplication();
  QTemporaryDir dir;
  const QString path = dir.filePath("Guide.html");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The 60-character pre line cannot wrap, so the window must be at least that wide; the scroll
  // bar check further down depends on it.
  file.write("<html><head><title>Guide</title></head><body><h1>Measuring</h1><pre>" + QByteArray(60, 'x') +
             "</pre></body></html>");
  file.close();

  QWidget owner;
  owner.resize(300, 200);
  // The owner sits at the screen's centre, so a help window centred on it can also lie wholly
  // inside the available area.
  owner.move(owner.screen()->availableGeometry().center() - QPoint(150, 100));
  owner.show();
  CHelpWindow* first = CHelpWindow::Show(&owner, path);
  ASSERT_NE(first, nullptr);
  // Lets the new window be shown and laid out before its geometry and scroll bar are read.
  QCoreApplication::processEvents();
  const QRect screen = owner.screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(first->geometry())) << "inside the screen";
  EXPECT_LE(first->width(), CHelpWindow::kWidth);
  EXPECT_LE(first->height(), CHelpWindow::kHeight);
  EXPECT_EQ(first->horizontalScrollBar()->maximum(), 0) << "the line that cannot wrap is seen whole";
  // Centred on the owner (within the frame the window gets once shown).
  EXPECT_NEAR(first->frameGeometry().center().x(), owner.frameGeometry().center().x(), 4);
  // The 4-pixel tolerance allows for the frame the window manager adds once the window is shown.
  EXPECT_NEAR(first->frameGeometry().center().y(), owner.frameGeometry().center().y(), 4);
  EXPECT_TRUE(first->toPlainText().contains("Measuring"));

  // Showing again for the same owner must hide the first window and return a visible new one.
  CHelpWindow* second = CHelpWindow::Show(&owner, path);
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(first->isVisible());
  EXPECT_TRUE(second->isVisible());

  // A missing file gives nullptr, yet the open window is still closed first; an empty path also
  // gives nullptr.
  EXPECT_EQ(CHelpWindow::Show(&owner, dir.filePath("missing.html")), nullptr);
  EXPECT_FALSE(second->isVisible()) << "every help window is closed first";
  EXPECT_EQ(CHelpWindow::Show(&owner, QString()), nullptr);
}

TEST(SharedUi, FolderChooserReturnsTheConfirmedFolderAndClearsOnCancel) {
  TestApplication();
  QTemporaryDir dir;
  const QByteArray start = QDir::toNativeSeparators(dir.path()).toUtf8();
  char result[518];
  QString caption;

  // Queued before the call: the chooser opens at the start folder and is accepted unchanged, so
  // the result is that folder in native separators.
  AnswerFolderDialog(true, &caption);
  ASSERT_TRUE(BrowseForFolder(nullptr, start.constData(), result));
  EXPECT_STREQ(result, start.constData());
  EXPECT_EQ(caption, QString(kFolderChooserCaption));

  AnswerFolderDialog(false, &caption);
  // After a cancel the result buffer is emptied, not left holding the previous answer.
  EXPECT_FALSE(BrowseForFolder(nullptr, start.constData(), result));
  EXPECT_STREQ(result, "");

  // No answer is queued here, so with a null result buffer the call must return false without
  // opening any dialog.
  EXPECT_FALSE(BrowseForFolder(nullptr, start.constData(), nullptr));
}

TEST(SharedUi, PromptShowsPlainTextAndReturnsTheButtonPressed) {
  TestApplication();
  CQtPrompt prompt;
  struct Case {
    QMessageBox::StandardButton press;
    CPrompt::Answer expected;
  };
  for (const Case& c : {Case{QMessageBox::Yes, CPrompt::Answer::Yes}, Case{QMessageBox::No, CPrompt::Answer::No}}) {
    QString shown;
    // Captures by reference; it runs inside Question's exec, while c and shown are still alive.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      shown = box->text();
      box->button(c.press)->click();
    });
    // The text is shown exactly as passed, markup included, and the button clicked decides the
    // answer.
    EXPECT_EQ(prompt.Question("Reset <b>now</b> ?", "Phonometrica"), c.expected);
    EXPECT_EQ(shown, QString("Reset <b>now</b> ?"));
  }
  // A short text under a long title: the box is wide enough for the whole title.
  QString title;
  int width = 0;
  int titleWidth = 0;
  // A short text under a long title: the box width and the title's pixel width are taken in the
  // box's own font before it is closed with Ok.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    width = box->width();
    titleWidth = box->fontMetrics().horizontalAdvance(title);
    box->button(QMessageBox::Ok)->click();
  });
  prompt.Message("Gone", "Phonometrica - the calibration of the microphone", CPrompt::kError);
  EXPECT_EQ(title, QString("Phonometrica - the calibration of the microphone"));
  // 100 pixels beyond the title text leave room for the title bar's buttons.
  EXPECT_GT(width, titleWidth + 100) << "room for the title beside the title bar's buttons";
}

}  // namespace
