#pragma once
// A list whose items carry a radio-button mark, checked on the selected item.
#include <QListWidget>
#include <QStyledItemDelegate>

class CRadioListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit CRadioListBox(QWidget* parent = nullptr);
};

class CRadioItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
