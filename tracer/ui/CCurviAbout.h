#pragma once
// The About box of Curvitrace.
#include <QDialog>

class CCurviAbout : public QDialog {
  Q_OBJECT
 public:
  explicit CCurviAbout(QWidget* parent = nullptr);
};
