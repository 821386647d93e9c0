#pragma once
// A list whose items carry a radio-button mark, checked on the selected item.
#include <QListWidget>

class RadioList : public QListWidget {
  Q_OBJECT
 public:
  explicit RadioList(QWidget* parent = nullptr);
};
