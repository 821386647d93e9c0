#pragma once
// A push button whose pressed state only the program sets (a click does not
// toggle it), with a face colour the program chooses.
#include <QColor>
#include <QPushButton>

class IndicatorButton : public QPushButton {
  Q_OBJECT
 public:
  explicit IndicatorButton(const QString& text, QWidget* parent = nullptr);
  void SetState(bool pressed, const QColor& face, const QString& text);
  void SetFace(const QColor& face);
  QColor Face() const { return m_face; }
  // The caption as the program set it; the face shows it wrapped to the width.
  QString Caption() const { return m_caption; }
  void SetCaption(const QString& caption);

 protected:
  void nextCheckState() override {}
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void WrapCaption();
  QColor m_face;
  QString m_caption;
};
