#pragma once
// A push button whose pressed state only the program sets (a click does not
// toggle it), with a face colour the program chooses.
#include <QColor>
#include <QPushButton>

class CStateButton : public QPushButton {
  Q_OBJECT
public:
  explicit CStateButton(const QString& text, QWidget* parent = nullptr);
  void SetState(bool pressed, const QColor& face, const QString& text);
  void SetFace(const QColor& face);
  QColor Face() const { return m_face; }

protected:
  void nextCheckState() override {}

private:
  QColor m_face;
};
