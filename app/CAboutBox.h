#pragma once
// The About box of the main window's menu.
#include <QDialog>

class CAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutBox(QWidget* parent = nullptr);
};
