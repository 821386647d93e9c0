/*
 * Builds a fixed-size About dialog with the program icon, two lines of text and a default OK
 * button that accepts the dialog. Every position and size is given in dialog units, which
 * DialogUnits turns into pixels.
 */
#include "tracer/ui/AboutBox.h"

#include "tracer/ui/DialogUnits.h"

#include <QLabel>
#include <QPushButton>

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("100");
  setWindowTitle("About Curvitrace");
  setFixedSize(DialogUnits::Size(170, 62));

  auto* icon = new QLabel(this);
  icon->setObjectName("icon");
  const QRect iconRect = DialogUnits::Rect(14, 14, 21, 20);
  icon->setGeometry(iconRect);
  // The icon is rendered at the label's own pixel size, so it fills the space that was laid out
  // for it.
  icon->setPixmap(DialogUnits::ProgramIcon().pixmap(iconRect.size()));

  auto* version = new QLabel("Curvitrace, Version 1.0", this);
  version->setGeometry(DialogUnits::Rect(42, 14, 114, 8));
  auto* purpose = new QLabel("Chart to calibration file", this);
  purpose->setGeometry(DialogUnits::Rect(42, 26, 114, 8));

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("1");
  ok->setDefault(true);
  ok->setGeometry(DialogUnits::Rect(113, 41, 50, 14));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
