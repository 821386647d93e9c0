/*
 * Builds an About dialog by placing each control at fixed positions in dialog units, scaled from
 * the dialog font. The window has a fixed size too. The OK button is the default, and its click
 * closes the dialog through accept.
 */
#include "app/CAboutBox.h"

#include "app/DialogUnits.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

CAboutBox::CAboutBox(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About Phonometrica"));
  UseDialogFont(this);
  // Set after UseDialogFont, since dialog-unit sizes follow the font.
  setFixedSize(DluX(240), DluY(62));
  auto* icon = new QLabel(this);
  icon->setPixmap(QIcon(QStringLiteral(":/phonometrica/icon.png")).pixmap(32, 32));
  icon->setGeometry(DluRect(14, 14, 21, 20));
  auto* name = new QLabel(QStringLiteral("Phonometrica, Version 1.0"), this);
  name->setGeometry(DluRect(42, 14, 190, 8));
  auto* note = new QLabel(QStringLiteral("Loudspeaker frequency response measurement"), this);
  note->setGeometry(DluRect(42, 26, 190, 8));
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  // "1" is the control's id, used as its object name like the other controls' ids.
  ok->setObjectName(QStringLiteral("1"));
  ok->setGeometry(DluRect(183, 41, 50, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
