// Run with QT_QPA_PLATFORM=offscreen (set by default here) and
// PHONOMETRICA_SIMULATOR=1 for the simulated loopback pair.
#include "app/GraphWidget.h"
#include "app/IndicatorButton.h"
#include "app/MainWindow.h"
#include "app/PhonometricaApp.h"
#include "audio/CAudioBackend.h"
#include "common/CScriptedPrompt.h"
#include "common/ui/CFileChooser.h"
#include "graph/CPdfPrintSetup.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <ctime>
#include <memory>

namespace {

// Every file dialog reports a cancel, so no run waits on a chooser.
class CNoFiles : public CFileChooser {
 public:
  bool OpenFile(const char*, const char*, const char*, std::string&) override { return false; }
  bool SaveFile(const char*, const char*, const char*, std::string&) override { return false; }
  bool ChooseFolder(const char*, std::string&) override { return false; }
};

// Members are destroyed in reverse order, so window goes before app, which it was given by
// reference, and before prompt, files and print, which it uses.
struct CWindowRig {
  CScriptedPrompt prompt;
  CNoFiles files;
  CPdfPrintSetup print{"/dev/null"};
  std::unique_ptr<PhonometricaApp> app;
  std::unique_ptr<MainWindow> window;

  bool Open(bool fastSimulation) {
    app = std::make_unique<PhonometricaApp>(CAudioBackend::Create(fastSimulation));
    if (!app->StartUp(prompt)) return false;
    window = std::make_unique<MainWindow>(*app, DialogServices{prompt, files, print});
    window->show();
    return true;
  }
};

// Counts CPU time of the calling thread only, so work on other threads is left out of the share.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// From constructing the application object to the graph's first paint.
void BM_StartUpToFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    CWindowRig rig;
    const auto start = std::chrono::steady_clock::now();
    if (!rig.Open(true)) {
      state.SkipWithError("start-up failed");
      return;
    }
    // Polls with at most 1 ms of waiting per turn until the graph reports a paint; the timed span
    // includes StartUp.
    while (!rig.window->Graph()->Painted())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
  }
}
BENCHMARK(BM_StartUpToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A whole live measurement in real time; the share of one core that the
// user-interface thread spends on repaints, timers and the level meter.
void BM_LiveMeasurementUiShare(benchmark::State& state) {
  for (auto _ : state) {
    CWindowRig rig;
    if (!rig.Open(false)) {
      state.SkipWithError("start-up failed");
      return;
    }
    const double cpu0 = ThreadCpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    // Clicking the start button begins a measurement that runs in real time, because Open(false)
    // asked for the non-fast backend.
    rig.window->Controls().m_startButton->click();
    while (rig.app->m_state.m_activity.Measuring()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);  // sleeps until an event
    }
    const double cpu = ThreadCpuSeconds() - cpu0;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall0;
    state.SetIterationTime(wall.count());
    // For example, 3 s of thread CPU over 60 s of wall time gives 5%.
    state.counters["ui_core_share_percent"] = 100.0 * cpu / wall.count();
    state.counters["points"] = rig.app->m_graph.PointCount();
  }
}
// A single iteration is enough, since one run already spans a whole real-time measurement.
BENCHMARK(BM_LiveMeasurementUiShare)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // This is set before QApplication and the backends are created, so start-up already sees it.
  if (qEnvironmentVariableIsEmpty("PHONOMETRICA_SIMULATOR")) qputenv("PHONOMETRICA_SIMULATOR", "1");
  QTemporaryDir config;
  // Points the per-user configuration at an empty temporary directory that is removed when main
  // returns, so every run starts from default settings.
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
