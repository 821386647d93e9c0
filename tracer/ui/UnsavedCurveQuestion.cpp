/*
 * Shows the unsaved-curve question as a modal box with Save, Discard and Cancel buttons, and turns
 * the button that ended it into an UnsavedChoice.
 */
#include "tracer/ui/UnsavedCurveQuestion.h"

#include <QMessageBox>
#include <QPushButton>

TracerServices::UnsavedChoice UnsavedCurveQuestion::Ask(QWidget* owner) {
  QMessageBox box(QMessageBox::Question, "Curvitrace", kText, QMessageBox::NoButton, owner);
  box.setTextFormat(Qt::PlainText);
  QPushButton* save = box.addButton("&Save...", QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton("&Discard", QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton("Cancel", QMessageBox::RejectRole);
  box.setDefaultButton(save);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == save) return TracerServices::UnsavedChoice::Save;
  if (box.clickedButton() == discard) return TracerServices::UnsavedChoice::Discard;
  // Cancel, Esc and closing the box all end here as Cancel.
  return TracerServices::UnsavedChoice::Cancel;
}
