/*
 * Builds an About dialog in a grid layout. The icon spans the two text rows on the left, and the
 * OK box runs across the bottom. A fixed-size constraint makes the window take the layout's size.
 * OK's accepted signal closes the dialog through accept.
 */
#include "app/AboutDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kIconSize = 32;
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About Phonometrica"));
  auto* icon = new QLabel;
  icon->setPixmap(QIcon(QStringLiteral(":/phonometrica/icon.png")).pixmap(kIconSize, kIconSize));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  // The object name lets code find the button by name.
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QGridLayout(this);
  layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  layout->addWidget(new QLabel(QStringLiteral("Phonometrica, version 1.0")), 0, 1);
  layout->addWidget(new QLabel(QStringLiteral("Loudspeaker frequency response measurement")), 1, 1);
  layout->addWidget(buttons, 2, 0, 1, 2);
  // Fixed to the layout's own size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}
