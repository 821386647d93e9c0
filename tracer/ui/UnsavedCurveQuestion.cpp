#include "tracer/ui/UnsavedCurveQuestion.h"

#include <QMessageBox>
#include <QPushButton>

CCurviServices::UnsavedChoice UnsavedCurveQuestion::Ask(QWidget* owner) {
  QMessageBox box(QMessageBox::Question, "Curvitrace", kText, QMessageBox::NoButton, owner);
  box.setTextFormat(Qt::PlainText);
  QPushButton* save = box.addButton("&Save...", QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton("&Discard", QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton("Cancel", QMessageBox::RejectRole);
  box.setDefaultButton(save);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == save) return CCurviServices::UnsavedChoice::Save;
  if (box.clickedButton() == discard) return CCurviServices::UnsavedChoice::Discard;
  return CCurviServices::UnsavedChoice::Cancel;
}
