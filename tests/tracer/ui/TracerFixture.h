#pragma once
// A Curvitrace main window on the offscreen desktop, with its own preferences
// file, scripted message boxes and file dialogs, and helpers to make pictures.
#include "common/CPreferences.h"
#include "common/CScriptedPrompt.h"
#include "tests/tracer/ui/CScriptedFileChooser.h"
#include "tracer/chart/CTraceChart.h"
#include "tracer/ui/ChartOverlay.h"
#include "tracer/ui/ChartView.h"
#include "tracer/ui/TracerState.h"
#include "tracer/ui/TracerWindow.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>

// A chart picture: white, with a light grid, the axes box outlined and a dark
// curve 3 pixels wide whose row (0 = bottom of the box, 249 = top) is
// rowAt(column) for the box's 1000 columns.
template <class RowFn>
QImage ChartPicture(QSize size, QRect box, RowFn rowAt) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setPen(QColor(200, 200, 200));
  for (int k = 1; k < 5; ++k) {
    const int y = box.top() + k * box.height() / 5;
    painter.drawLine(box.left(), y, box.right(), y);
  }
  painter.setPen(Qt::black);
  painter.drawRect(box.adjusted(0, 0, -1, -1));
  QPolygonF curve;
  for (int c = 0; c < box.width(); ++c)
    curve << QPointF(box.left() + c, box.top() + (box.height() - 1) - rowAt(c));
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0, 0, 150), 3));
  painter.drawPolyline(curve);
  return picture;
}

inline int WavyRow(int column) { return 125 + static_cast<int>(std::lround(60 * std::sin(column / 150.0))); }

class TracerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_config.isValid() && m_data.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    ASSERT_TRUE(m_prefs.Open());
    m_state.m_exeDir = m_data.path().toStdString();
    m_state.m_calibDir = m_data.filePath("CalibFiles").toStdString();
    m_state.m_graphicsDir = m_data.filePath("Graphics").toStdString();
    QDir(m_data.path()).mkpath("CalibFiles");
    QDir(m_data.path()).mkpath("Graphics");
    m_services.m_prefs = &m_prefs;
    m_services.m_prompt = &m_prompt;
    m_services.m_files = &m_files;
    m_services.m_chart = &m_chart;
    m_services.m_setDialogOwner = [this](QWidget* owner) { m_dialogOwner = owner; };
    m_services.m_askUnsaved = [this](QWidget*) {
      return m_unsavedAnswer ? m_unsavedAnswer() : TracerServices::UnsavedChoice::Cancel;
    };
    m_dialog = std::make_unique<TracerWindow>(m_state, m_services);
    m_dialog->move(100, 100);
    m_dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
    QGuiApplication::clipboard()->clear();
  }

  void TearDown() override {
    if (Overlay().isVisible()) Overlay().reject();
    m_dialog.reset();
    QGuiApplication::clipboard()->clear();
  }

  ChartOverlay& Overlay() { return m_dialog->Overlay(); }
  QRect Plot() {
    m_dialog->UpdatePlotRect();
    return m_dialog->PlotRect();
  }
  std::string Save(const QImage& picture, const QString& name) {
    const QString path = m_data.filePath(name);
    EXPECT_TRUE(picture.save(path));
    return path.toStdString();
  }
  // Texts of the message boxes shown so far.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& shown : m_prompt.History())
      texts.push_back(shown.text);
    return texts;
  }
  QString Stored(const char* name) const {
    QSettings settings("QZ", "Phonometrica");
    return settings.value(QString("Preferences/") + name).toString();
  }
  void Store(const char* name, const QVariant& value) const {
    QSettings settings("QZ", "Phonometrica");
    if (value.isValid())
      settings.setValue(QString("Preferences/") + name, value);
    else
      settings.remove(QString("Preferences/") + name);
  }
  // Drops files on a window as the desktop does: drag enter, then drop.
  static void DropOn(QWidget* target, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
      urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPointF at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
  }
  // A mouse event on the overlay at a point of the screen, as the desktop
  // delivers it while the window moves under the cursor.
  void Mouse(QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(Overlay().mapFromGlobal(global)), QPointF(global), button, buttons, {});
    QApplication::sendEvent(&Overlay(), &event);
  }
  // Drags with the left button between two points of the screen, in steps.
  void DragOnScreen(QPoint from, QPoint to, int steps = 2) {
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= steps; ++step)
      Mouse(QEvent::MouseMove, from + (to - from) * step / steps, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }
  // Lets queued calls (close requests, Enter) run.
  static void Settle() {
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
  }

  QTemporaryDir m_config;
  QTemporaryDir m_data;
  CPreferences m_prefs;
  CScriptedPrompt m_prompt;
  CScriptedFileChooser m_files;
  CTraceChart m_chart;
  TracerState m_state;
  TracerServices m_services;
  std::unique_ptr<TracerWindow> m_dialog;
  QWidget* m_dialogOwner = nullptr;  // where the desktop's dialogs would hang
  // The answer to "save the unsaved curve?"; Cancel when not set.
  std::function<TracerServices::UnsavedChoice()> m_unsavedAnswer;
};
