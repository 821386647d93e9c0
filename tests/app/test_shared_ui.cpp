/*
 * Drives the shared help window, folder chooser and prompt with no one at the keyboard. Each
 * blocking dialog is answered by a zero-delay timer queued just before the call; it fires once the
 * dialog's own event loop runs, finds the active modal widget, records what the widget showed and
 * presses a button. A timer must be queued for every call that opens a dialog, or the test waits
 * forever.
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
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Answers the folder chooser that the next exec() opens.
void AnswerFolderDialog(bool accept, QString* caption) {
  // Queued before the call, the timer fires inside the dialog's exec loop, while the chooser is
  // the active modal widget.
  QTimer::singleShot(0, [accept, caption] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    *caption = dialog->windowTitle();
    if (accept)
      QMetaObject::invokeMethod(dialog, "accept");
    else
      dialog->reject();
  });
}

TEST(SharedUi, HelpWindowShowsTheGuideAt900x780AndReplacesTheOldOne) {
  TestApplication();
  QTemporaryDir dir;
  const QString path = dir.filePath("Guide.html");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<html><head><title>Guide</title></head><body><h1>Measuring</h1></body></html>");
  file.close();

  QWidget owner;
  CHelpWindow* first = CHelpWindow::Show(&owner, path);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->size(), QSize(CHelpWindow::kWidth, CHelpWindow::kHeight));
  EXPECT_TRUE(first->toPlainText().contains("Measuring"));

  CHelpWindow* second = CHelpWindow::Show(&owner, path);
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(first->isVisible());
  EXPECT_TRUE(second->isVisible());

  // A missing file gives no window but still closes the one already open.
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

  AnswerFolderDialog(true, &caption);
  ASSERT_TRUE(BrowseForFolder(nullptr, start.constData(), result));
  // Accepting without picking anything returns the start folder, in native separators.
  EXPECT_STREQ(result, start.constData());
  EXPECT_EQ(caption, QString(kFolderChooserCaption));

  AnswerFolderDialog(false, &caption);
  EXPECT_FALSE(BrowseForFolder(nullptr, start.constData(), result));
  EXPECT_STREQ(result, "");

  // No answer is queued here, so a null buffer is refused before any dialog opens.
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
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      shown = box->text();
      box->button(c.press)->click();
    });
    // The markup comes back unchanged as the box's text, and the pressed button comes back as the
    // matching answer.
    EXPECT_EQ(prompt.Question("Reset <b>now</b> ?", "Phonometrica"), c.expected);
    EXPECT_EQ(shown, QString("Reset <b>now</b> ?"));
  }
  QString title;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    box->button(QMessageBox::Ok)->click();
  });
  prompt.Message("Could not get current executable directory", "FATAL ERROR", CPrompt::kError);
  EXPECT_EQ(title, QString("FATAL ERROR"));
}

}  // namespace
