// The Analysis window opened with 1 and with 8 recordings: the time to its
// first paint (the list of recordings and whatever is ready; the target is
// 150 ms with 8, the counter first_paint_budget_ratio is the time over it,
// below 1 is met), the time until the response holds all their curves, and
// the longest stall of the interface thread, once the window is up, while
// they are analysed (the budget is 100 ms; stall_budget_ratio is the stall
// over it). The time to all 8 curves is also given against one deconvolution
// of the same recording (all_curves_per_deconvolution: 8 would be no saving
// from the reference the recordings share, nor any cost beyond the analysis).
// Run with QT_QPA_PLATFORM=offscreen (set by default here).
#include "analysis/CSweepDeconvolver.h"
#include "app/analysis/AnalysisPlot.h"
#include "app/analysis/AnalysisWindow.h"
#include "wave/CRecordingFile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr double kStallBudgetMs = 100.0;
constexpr double kFirstPaintBudgetMs = 150.0;

// A recording of the simulated loudspeaker, made once by the CLI.
const QString& Recording() {
  static const QString path = [] {
    const QString file = QDir::temp().filePath("bench_analysis_window.wav");
    const std::string command = std::string("PHONOMETRICA_SIMULATOR=1 '") + PHONO_CLI_PATH +
                                "' measure --fast --wav '" + file.toStdString() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) std::abort();
    return file;
  }();
  return path;
}

// One deconvolution of the recording, its reference built as a lone
// analysis builds it: the quickest of three, in ms.
double OneDeconvolutionMs() {
  static const double ms = [] {
    auto wave = std::make_unique<CWave>();
    const CRecordingFile::CLoaded loaded = CRecordingFile::Load(Recording().toUtf8().constData(), *wave);
    if (loaded.result != CRecordingFile::ELoad::Accepted) std::abort();
    double best = 1e300;
    for (int turn = 0; turn < 3; ++turn) {
      CDeconvolution d;
      QElapsedTimer clock;
      clock.start();
      CSweepDeconvolver::Run(loaded.samples.samples.get(), loaded.samples.count, loaded.fMin, loaded.fMax, d);
      best = std::min(best, clock.nsecsElapsed() / 1e6);
    }
    return best;
  }();
  return ms;
}

// Notes the first paint of the response plot, and the first that holds all the curves.
class CPaintWatch : public QObject {
 public:
  CPaintWatch(AnalysisPlot& plot, size_t series, const QElapsedTimer& clock)
      : m_plot(plot), m_series(series), m_clock(clock) {
    plot.installEventFilter(this);
  }
  bool m_painted = false;  // any paint: the window is up
  bool m_done = false;
  double m_firstPaintMs = 0.0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    if (!m_painted) m_firstPaintMs = m_clock.nsecsElapsed() / 1e6;
    m_painted = true;
    if (m_plot.Series().size() >= m_series) m_done = true;
    return false;
  }

 private:
  AnalysisPlot& m_plot;
  size_t m_series;
  const QElapsedTimer& m_clock;
};

struct COpened {
  double m_firstPaintMs = 0.0, m_allCurvesMs = 0.0, m_stallMs = 0.0;
};

// Opens the window with count recordings; false when it never drew them all.
bool OpenWith(int count, COpened& opened) {
  const QString& file = Recording();
  QElapsedTimer clock;
  clock.start();
  AnalysisWindow window(nullptr);
  window.resize(1100, 650);
  CPaintWatch watch(window.Plot(AnalysisWindow::EView::Response), static_cast<size_t>(2 * count), clock);
  window.show();
  for (int i = 0; i < count; ++i)
    window.AddRecording(file);
  QElapsedTimer tick;
  tick.start();
  double longest = 0.0;
  while (!watch.m_done) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // The stall counts once the window is up: its opening is the first-paint figure.
    if (watch.m_painted) longest = std::max(longest, tick.nsecsElapsed() / 1e6);
    tick.restart();
    if (clock.elapsed() > 120000) return false;
  }
  opened = {watch.m_firstPaintMs, clock.nsecsElapsed() / 1e6, longest};
  return true;
}

// Manual time: the first paint (allCurves false) or the paint with every curve.
void Open(benchmark::State& state, bool allCurves) {
  double stall = 0.0, first = 0.0, all = 0.0;
  for (auto _ : state) {
    COpened opened;
    if (!OpenWith(static_cast<int>(state.range(0)), opened)) {
      state.SkipWithError("no paint with every curve within 120 s");
      return;
    }
    state.SetIterationTime((allCurves ? opened.m_allCurvesMs : opened.m_firstPaintMs) / 1e3);
    stall = std::max(stall, opened.m_stallMs);
    first = std::max(first, opened.m_firstPaintMs);
    all += opened.m_allCurvesMs / static_cast<double>(state.max_iterations);
  }
  // Each turn of the event loop waits at most 5 ms for events, so a gap
  // longer than that is time the interface thread spent busy.
  state.counters["max_stall_ms"] = stall;
  state.counters["stall_budget_ratio"] = stall / kStallBudgetMs;
  if (!allCurves) state.counters["first_paint_budget_ratio"] = first / kFirstPaintBudgetMs;
  if (allCurves) state.counters["all_curves_per_deconvolution"] = all / OneDeconvolutionMs();
}

void BM_AnalysisFirstPaint(benchmark::State& state) { Open(state, false); }
BENCHMARK(BM_AnalysisFirstPaint)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AnalysisAllCurves(benchmark::State& state) { Open(state, true); }
BENCHMARK(BM_AnalysisAllCurves)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// An option changed with 8 recordings open (here the smoothing, ungated):
// the time the interface thread is held (the rebuild itself runs off it and
// is waited for outside the timing).
void BM_AnalysisRebuildEight(benchmark::State& state) {
  AnalysisWindow window(nullptr);
  window.resize(1100, 650);
  window.show();
  for (int i = 0; i < 8; ++i)
    window.AddRecording(Recording());
  while (window.Busy())
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  int turn = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    window.SetSmoothing(++turn % 2 == 0 ? 0 : 6);
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    while (window.Busy())
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
}
BENCHMARK(BM_AnalysisRebuildEight)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
