#pragma once
#include <QTextBrowser>

// The HTML user guide of a program, in a window of its own.
class CHelpWindow : public QTextBrowser {
  Q_OBJECT
 public:
  static constexpr int kWidth = 900;
  static constexpr int kHeight = 780;

  // Closes every help window, then shows the file at path, sized 900 x 780 and
  // raised. Returns the window, or nullptr when the path is empty or unreadable.
  static CHelpWindow* Show(QWidget* owner, const QString& path);
  static void CloseAll();

 private:
  explicit CHelpWindow(QWidget* owner);
};
