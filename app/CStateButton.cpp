/*
 * SetFace stores the face colour and writes it into the palette's Button role; SetState sets the
 * checked state, text and face, then repaints at once.
 */
#include "app/CStateButton.h"

CStateButton::CStateButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  setCheckable(true);
  setAutoDefault(false);
  m_face = palette().color(QPalette::Button);
}

void CStateButton::SetFace(const QColor& face) {
  m_face = face;
  QPalette colours = palette();
  colours.setColor(QPalette::Button, face);
  setPalette(colours);
  update();
}

void CStateButton::SetState(bool pressed, const QColor& face, const QString& text) {
  setChecked(pressed);
  setText(text);
  SetFace(face);
  repaint();
}
