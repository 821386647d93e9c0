#include "app/RadioItemDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

void RadioItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QRect r = option.rect;
  const int h = r.height();
  const QPalette& colours = option.palette;
  painter->fillRect(r, colours.color(QPalette::Base));

  QStyleOptionButton mark;
  mark.rect = QRect(QPoint(r.left() + 2, r.top() + 2), QPoint(r.left() + h - 3, r.bottom() - 3));
  const QWidget* widget = option.widget;
  // The mark is on the current item: a click whose choice was refused (and
  // taken back) while its mouse button was down leaves no mark behind.
  const auto* view = qobject_cast<const QAbstractItemView*>(widget);
  const bool marked = view != nullptr ? view->currentIndex() == index : (option.state & QStyle::State_Selected) != 0;
  mark.state = QStyle::State_Enabled | (marked ? QStyle::State_On : QStyle::State_Off);
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &mark, painter, widget);

  // Every character is shown as it is: no character marks a shortcut.
  painter->setPen(colours.color(QPalette::Text));
  const QRect text = r.adjusted(h, 0, 0, 0);
  painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, index.data().toString());

  if (option.state & QStyle::State_HasFocus) {
    QStyleOptionFocusRect focus;
    focus.rect = text;
    focus.state = option.state;
    focus.backgroundColor = colours.color(QPalette::Base);
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
  }
}
