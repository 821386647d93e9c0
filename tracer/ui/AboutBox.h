#pragma once
// The About box of Curvitrace.
#include <QDialog>

class AboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit AboutBox(QWidget* parent = nullptr);
};
