#pragma once
#include <QTextBrowser>

// The HTML user guide of a program, in a window of its own.
class CHelpWindow : public QTextBrowser {
  Q_OBJECT
 public:
  static constexpr int kWidth = 900;
  static constexpr int kHeight = 780;
  static constexpr int kTextMargin = 24;    // the document's own margins and a little air
  static constexpr int kScreenMargin = 48;  // room for the frame the window manager adds

  // Closes every help window, then shows the file at path, at least 900 x 780
  // and as wide as its text needs (within the screen), centred on the owner's
  // window and raised. Returns the window, or nullptr when the path is empty or
  // unreadable.
  static CHelpWindow* Show(QWidget* owner, const QString& path);
  static void CloseAll();

 private:
  explicit CHelpWindow(QWidget* owner);
  void PlaceOver(const QWidget* owner);
};
