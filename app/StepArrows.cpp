/*
 * Splits its height between an up and a down arrow button; each click, auto-repeated ones
 * included, or an Up or Down key while the stepper has focus, emits PositionChange with -1 or +1.
 * The buttons never take focus themselves, so pressing one hands focus to the stepper and the keys
 * keep working.
 */
#include "app/StepArrows.h"

#include <QKeyEvent>
#include <QToolButton>

StepArrows::StepArrows(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);  // arrow keys step too
  m_up = new QToolButton(this);
  m_down = new QToolButton(this);
  m_up->setArrowType(Qt::UpArrow);
  m_down->setArrowType(Qt::DownArrow);
  for (QToolButton* arrow : {m_up, m_down}) {
    arrow->setAutoRepeat(true);
    arrow->setFocusPolicy(Qt::NoFocus);
  }
  // A click on an arrow gives the stepper the focus, so the arrow keys step on.
  for (QToolButton* arrow : {m_up, m_down})
    connect(arrow, &QToolButton::pressed, this, [this] { setFocus(Qt::MouseFocusReason); });
  connect(m_up, &QToolButton::clicked, this, [this] { emit PositionChange(-1); });
  connect(m_down, &QToolButton::clicked, this, [this] { emit PositionChange(1); });
}

// With an odd height the lower arrow gets the spare pixel: a height of 21 gives the upper arrow
// rows 0 to 9 and the lower one rows 10 to 20.
void StepArrows::resizeEvent(QResizeEvent*) {
  const int half = height() / 2;
  m_up->setGeometry(0, 0, width(), half);
  m_down->setGeometry(0, half, width(), height() - half);
}

void StepArrows::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up)
    emit PositionChange(-1);
  else if (event->key() == Qt::Key_Down)
    emit PositionChange(1);
  else
    QWidget::keyPressEvent(event);
}
