/*
 * A checkable button that keeps its caption apart from the text it shows: WrapCaption rebuilds the
 * shown text from the caption whenever the caption, size or font changes, since each alters what
 * fits. SetFace writes the face colour into the palette's Button role.
 */
#include "app/IndicatorButton.h"

#include <QEvent>

namespace {
constexpr int kTextMargin = 8;
}

IndicatorButton::IndicatorButton(const QString& text, QWidget* parent) : QPushButton(text, parent), m_caption(text) {
  setCheckable(true);
  setAutoDefault(false);
  m_face = palette().color(QPalette::Button);
}

void IndicatorButton::SetFace(const QColor& face) {
  m_face = face;
  QPalette colours = palette();
  colours.setColor(QPalette::Button, face);
  setPalette(colours);
  update();
}

void IndicatorButton::SetState(bool pressed, const QColor& face, const QString& text) {
  setChecked(pressed);
  SetCaption(text);
  SetFace(face);
  repaint();
}

void IndicatorButton::SetCaption(const QString& caption) {
  m_caption = caption;
  WrapCaption();
}

void IndicatorButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  WrapCaption();
}

void IndicatorButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  if (event->type() == QEvent::FontChange) WrapCaption();
}

// Multi-line buttons: a line too wide for the face breaks at its last space that fits.
void IndicatorButton::WrapCaption() {
  const QFontMetrics metrics(font());
  const int room = width() - kTextMargin;
  QStringList lines;
  for (QString line : m_caption.split('\n')) {
    while (metrics.horizontalAdvance(line) > room) {
      // Each explicit line is wrapped on its own; a line with no space that fits, or whose only
      // fit is at index 0, is kept whole even if wider than the room.
      int cut = line.lastIndexOf(' ');
      while (cut > 0 && metrics.horizontalAdvance(line.left(cut)) > room)
        cut = line.lastIndexOf(' ', cut - 1);
      if (cut <= 0) break;
      lines << line.left(cut);
      line = line.mid(cut + 1);
    }
    lines << line;
  }
  setText(lines.join('\n'));
}
