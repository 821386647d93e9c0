#pragma once
// Draws a list item as a radio-button mark, checked when the item is selected,
// and its text shown as it is.
#include <QStyledItemDelegate>

class RadioItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
