#pragma once
// A diagnostic for tests at a real display: when PHONOMETRICA_WIDGET_MAP names a
// file, the program keeps in it where every named control of its visible
// windows lies on the screen, in screen pixels, one line each:
//   WINDOW-TITLE<TAB>OBJECT-NAME<TAB>X Y WIDTH HEIGHT<TAB>VISIBLE
// rewritten (whole) after each show, move or resize. Without the variable nothing happens.
#include <QObject>
#include <QString>

class QTimer;

class WidgetMap : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kVariable = "PHONOMETRICA_WIDGET_MAP";
  // Starts watching once for the whole program when the variable is set.
  static void WatchIfAsked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit WidgetMap(const QString& path);
  void Write() const;

  QString m_path;
  QTimer* m_timer;
};
