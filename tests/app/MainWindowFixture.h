#pragma once
// A Phonometrica main window on the simulated loopback pair (fast), with a
// temporary configuration, scripted message boxes, file dialogs and printing.
#include "app/IndicatorButton.h"
#include "app/MainWindow.h"
#include "app/PhonometricaApp.h"
#include "audio/CAudioBackend.h"
#include "audio/sim/CSimLoopback.h"
#include "common/CScriptedPrompt.h"
#include "common/ui/CFileChooser.h"
#include "graph/CPdfPrintSetup.h"
#include "tests/app/QtTestMain.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

// Answers file and folder dialogs from a queue; an empty entry cancels.
class CScriptedFiles : public CFileChooser {
 public:
  void Queue(std::string path) { m_answers.push_back(std::move(path)); }
  bool OpenFile(const char*, const char*, const char* dir, std::string& path) override { return Next(dir, path); }
  bool SaveFile(const char*, const char* pattern, const char* dir, std::string& path) override {
    m_lastPattern = pattern;
    return Next(dir, path);
  }
  bool ChooseFolder(const char* start, std::string& folder) override { return Next(start, folder); }
  std::string m_lastInitialDir;
  std::string m_lastPattern;  // the name a save dialog offered
  int m_asked = 0;

 private:
  bool Next(const char* dir, std::string& out) {
    ++m_asked;
    m_lastInitialDir = dir != nullptr ? dir : "";
    if (m_answers.empty()) return false;
    out = m_answers.front();
    m_answers.pop_front();
    return !out.empty();
  }
  std::deque<std::string> m_answers;
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    ASSERT_TRUE(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    qputenv("PHONOMETRICA_SIMULATOR", "1");
  }
  void TearDown() override {
    m_window.reset();
    m_app.reset();
  }

  // Stored preferences before the program starts: "name=value" lines.
  void Store(const QString& lines) {
    QDir().mkpath(m_config.filePath("QZ"));
    QFile file(m_config.filePath("QZ/Phonometrica.conf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("[Preferences]\n" + lines).toUtf8());
  }

  // One calibration file in folder, stored as the calibration folder with more settings.
  void WriteCalibration(const QTemporaryDir& folder, const char* name, const char* text, const QString& more) {
    std::ofstream(folder.filePath(QString(name) + ".txt").toStdString()) << text;
    Store("CalibFiles=" + folder.path() + "\n" + more);
  }

  void Start() {
    m_app = std::make_unique<PhonometricaApp>(CAudioBackend::Create(true));
    ASSERT_TRUE(m_app->StartUp(m_prompt));
    m_window = std::make_unique<MainWindow>(*m_app, DialogServices{m_prompt, m_files, m_print});
    m_window->show();
  }

  MainWindowControls& Controls() { return m_window->Controls(); }
  // A fast replay is over before a click returns; a test that acts during one
  // has the simulated output play in real time meanwhile.
  void PlayInRealTime(bool realTime) {
    auto* sim = dynamic_cast<CSimLoopback*>(m_app->m_engine->Device());
    ASSERT_NE(sim, nullptr);
    sim->SetFast(!realTime);
  }
  CMeasurementSession& Audio() { return m_window->Session(); }

  // Runs the event loop until pred holds or timeoutMs passes.
  template <class Pred>
  bool WaitFor(Pred pred, int timeoutMs = 60000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::msleep(2);
    }
    return true;
  }

  // A whole measurement from the start button to the measurement-complete notification.
  bool Measure() {
    Controls().m_startButton->click();
    if (!m_app->m_state.m_activity.Measuring()) return false;
    return WaitFor([&] { return !m_app->m_state.m_activity.Measuring(); });
  }

  std::vector<double> Curve() const {
    std::vector<double> points;
    for (int i = 0; i < ResponseCurve::kMaxPoints; ++i)
      points.push_back(m_app->m_graph.Level(i));
    return points;
  }

  std::string Messages() const {
    std::string all;
    for (const auto& shown : m_prompt.History())
      all += shown.text + "|";
    return all;
  }

  QTemporaryDir m_config;
  QTemporaryDir m_files_dir;
  CScriptedPrompt m_prompt;
  CScriptedFiles m_files;
  CPdfPrintSetup m_print{m_files_dir.filePath("print.pdf").toStdString()};
  std::unique_ptr<PhonometricaApp> m_app;
  std::unique_ptr<MainWindow> m_window;
};
