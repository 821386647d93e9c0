#pragma once
// Two stacked arrow buttons that report steps: -1 for the upper arrow, +1 for
// the lower one (the default up-down range runs from 100 down to 0).
#include <QWidget>

class QToolButton;

class StepArrows : public QWidget {
  Q_OBJECT
 public:
  explicit StepArrows(QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(17, 20); }
  QToolButton* UpArrow() const { return m_up; }
  QToolButton* DownArrow() const { return m_down; }

 signals:
  void PositionChange(int delta);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QToolButton* m_up;
  QToolButton* m_down;
};
