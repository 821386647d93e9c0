#include "app/RadioList.h"

#include "app/RadioItemDelegate.h"

RadioList::RadioList(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new RadioItemDelegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setUniformItemSizes(true);
}
