/*
 * A single-selection list drawn by RadioItemDelegate, with the scroll bar always shown and items
 * of one size, whose selection is kept equal to the current item.
 */
#include "app/RadioList.h"

#include "app/RadioItemDelegate.h"

#include <QItemSelectionModel>

RadioList::RadioList(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new RadioItemDelegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setUniformItemSizes(true);
}

void RadioList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // After each change of current item, the selection is replaced by that item, or cleared when
  // there is none.
  QListWidget::currentChanged(current, previous);
  if (current.isValid())
    selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
  else
    selectionModel()->clearSelection();
}

void RadioList::focusInEvent(QFocusEvent* event) {
  // Not the item view's own: that makes the first item current when none is.
  QAbstractScrollArea::focusInEvent(event);
  // The viewport is repainted so the delegate's focus frame follows the focus at once.
  viewport()->update();
}
