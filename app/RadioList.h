#pragma once
// A list whose items carry a radio-button mark, checked on the current item:
// whatever makes an item current (a click, a key, the program) marks it, and
// no item current marks none. The focus arriving makes nothing current: a
// choice is the user's (an arrow key or a click).
#include <QListWidget>

class RadioList : public QListWidget {
  Q_OBJECT
 public:
  explicit RadioList(QWidget* parent = nullptr);

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void focusInEvent(QFocusEvent* event) override;
};
