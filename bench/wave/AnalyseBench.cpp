// What phonometrica-cli analyse does with a 20-20000 Hz recording: the load checks
// and the replay through the analysis on the simulated output in fast mode.
// Reported as a multiple of real time (the recording lasts about 21.5 s).
// The engine and the loaded samples are mapped anew from the system in every
// iteration, so each one starts on cold memory, as the command does.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "audio/CReplaySession.h"
#include "cli/phonometrica/CMeasureSession.h"
#include "wave/CRecordingFile.h"

namespace {

// One live measurement on the simulated pair, saved once for all iterations.
const std::string& Recording() {
  static const std::string path = [] {
    ::setenv("PHONOMETRICA_SIMULATOR", "1", 1);
    const std::string file = (std::filesystem::temp_directory_path() / "phono-bench-analyse.wav").string();
    CMeasureSession::CSettings settings;
    settings.m_fast = true;
    CMeasureSession live(settings);
    auto wave = std::make_unique<CWave>();
    std::string message;
    if (!live.Run() ||
        CRecordingFile::Save(*wave, file.c_str(), true, live.Session().Recording(), live.Session().SavedLength(), 20.0,
                             20000.0, "", message) != CRecordingFile::ESave::Saved)
      std::fprintf(stderr, "could not prepare the recording: %s %s\n", live.Error().c_str(), message.c_str());
    return file;
  }();
  return path;
}

void BM_AnalyseRecording(benchmark::State& state) {
  const std::string& path = Recording();
  auto wave = std::make_unique<CWave>();
  int64_t samples = 0;
  int32_t points = 0;
  for (auto _ : state) {
    CRecordingFile::CLoaded loaded = CRecordingFile::Load(path.c_str(), *wave);
    samples = loaded.samples.count;
    CReplaySession replay;
    replay.Run(std::move(loaded.samples.samples), loaded.samples.count);
    points = replay.PointCount();
  }
  state.counters["samples"] = double(samples);
  state.counters["points"] = points;
  // Seconds of recording analysed per second of work.
  state.counters["x_realtime"] =
      benchmark::Counter(double(samples) / 48000.0, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_AnalyseRecording)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
