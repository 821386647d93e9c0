// A live measurement through the sound server, timed: the CPU time of the
// capture thread (as a share of one core) and the latency from capture to
// graph of each point. Run it on the test server:
//   scripts/with-pulse.sh --new build/bench/pulse/bench_pulse_capture
//
// Latency: the capture timeline is anchored to the clock by the packet that
// arrived soonest after its last frame was captured (t0 + n / 48000 is when
// frame n was captured, the earliest packet taken as instantaneous), so the
// figures are the delay beyond that best packet: a lower bound [packet end]
// and an upper bound [packet start] for the frame that completed the block.

#include "audio/MeasurementEngine.h"
#include "audio/pulse/CPulseDevice.h"
#include "curve/ResponseCurve.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

// The real device, watched: which thread reads the packets, and when each
// packet arrives.
class CWatchedPulseDevice : public CPulseDevice {
 public:
  DeviceError ReadCapture(const int32_t*& data, uint32_t& frames, int32_t timeoutMs) override {
    if (!m_haveThread.load()) {
      m_thread = pthread_self();
      m_haveThread.store(true);
    }
    m_polls.fetch_add(1, std::memory_order_relaxed);
    const DeviceError error = CPulseDevice::ReadCapture(data, frames, timeoutMs);
    if (error == DeviceError::None && frames > 0) {
      const double now = Seconds(Clock::now());
      m_packetStart = m_frames;
      m_frames += frames;
      m_packetFrames = frames;
      // Earliest possible capture time of frame 0, from this packet.
      m_t0 = std::min(m_t0, now - static_cast<double>(m_frames) / MeasurementSignal::kRate);
    }
    return error;
  }

  double CpuSeconds() const {
    clockid_t clock;
    timespec ts{};
    if (!m_haveThread.load() || pthread_getcpuclockid(m_thread, &clock) != 0 || clock_gettime(clock, &ts) != 0) {
      return -1.0;
    }
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
  }

  // How often the capture thread read.
  std::atomic<uint64_t> m_polls{0};
  // Read on the capture thread only (inside the point notification).
  uint64_t m_frames = 0;
  uint64_t m_packetStart = 0;
  uint32_t m_packetFrames = 0;
  double m_t0 = 1e300;

 private:
  std::atomic<bool> m_haveThread{false};
  pthread_t m_thread{};
};

struct CPointTimes {
  CWatchedPulseDevice* m_device = nullptr;
  std::vector<double> m_arrival;        // clock time of each point
  std::vector<uint64_t> m_packetStart;  // frame span of the packet that completed it
  std::vector<uint64_t> m_packetEnd;

  static void OnPoint(void* context) {
    auto* self = static_cast<CPointTimes*>(context);
    self->m_arrival.push_back(Seconds(Clock::now()));
    self->m_packetStart.push_back(self->m_device->m_packetStart);
    self->m_packetEnd.push_back(self->m_device->m_frames);
  }
};

int IndexOf(const char* (DeviceCatalogue::*nameAt)(int32_t) const, const DeviceCatalogue& catalogue, int count,
            const char* name) {
  for (int i = 0; i < count; ++i) {
    if (std::strcmp((catalogue.*nameAt)(i), name) == 0) {
      return i;
    }
  }
  return -1;
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main() {
  auto owned = std::make_unique<CWatchedPulseDevice>();
  CWatchedPulseDevice* device = owned.get();
  if (!device->Connect()) {
    std::fprintf(stderr, "no sound server: %s\n", device->ServerMessage().c_str());
    return 1;
  }
  auto engine = std::make_unique<MeasurementEngine>(std::move(owned));
  DeviceCatalogue& catalogue = engine->Catalogue();
  CaptureStream& capture = engine->Capture();
  SignalPlayer& player = engine->Player();
  MeasurementCore& core = engine->Core();
  ResponseCurve graph;
  CPointTimes times;
  times.m_device = device;
  times.m_arrival.reserve(ResponseCurve::kMaxPoints);
  times.m_packetStart.reserve(ResponseCurve::kMaxPoints);
  times.m_packetEnd.reserve(ResponseCurve::kMaxPoints);
  graph.SetNotifications(&times, CPointTimes::OnPoint, [](void*) {});
  core.SetCurve(&graph);

  int32_t inputs = 0;
  if (catalogue.ListInputs(inputs) != DeviceError::None) {
    return 1;
  }
  const int32_t outputs = catalogue.ListOutputs();
  const int input = IndexOf(&DeviceCatalogue::InputNameAt, catalogue, inputs, "Monitor of Measurement output");
  const int output = IndexOf(&DeviceCatalogue::OutputNameAt, catalogue, outputs, "Virtual loudspeaker");
  if (input < 0 || output < 0) {
    std::fprintf(stderr, "the test server's devices are missing\n");
    return 1;
  }
  capture.SetGain(0.5);
  core.Reset();
  if (capture.Open(catalogue, input) != DeviceError::None || capture.Start() != DeviceError::None ||
      engine->Signal().Build(20.0, 20000.0) == 0 || player.OpenOutput(output) != DeviceError::None) {
    std::fprintf(stderr, "could not start: %s\n", engine->Device()->ServerMessage().c_str());
    return 1;
  }
  core.SetMode(EMeasureMode::Measuring);
  player.StartPlayback();

  // From the first point to the last: the busy part of the measurement.
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (graph.PointCount() == 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const double cpuStart = device->CpuSeconds();
  const uint64_t pollsStart = device->m_polls.load();
  const auto wallStart = Clock::now();
  while (graph.PointCount() < ResponseCurve::kMaxPoints && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const double cpu = device->CpuSeconds() - cpuStart;
  const uint64_t polls = device->m_polls.load() - pollsStart;
  const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();

  core.EndMode(EMeasureMode::Measuring);
  player.SchedulePlaybackEnd(20);
  capture.Stop();
  capture.Close();

  const size_t points = times.m_arrival.size();
  if (points < 2) {
    std::fprintf(stderr, "no points arrived\n");
    return 1;
  }
  std::vector<double> low;
  std::vector<double> high;
  for (size_t k = 0; k < points; ++k) {
    low.push_back(1e3 * (times.m_arrival[k] -
                         (device->m_t0 + static_cast<double>(times.m_packetEnd[k]) / MeasurementSignal::kRate)));
    high.push_back(1e3 * (times.m_arrival[k] -
                          (device->m_t0 + static_cast<double>(times.m_packetStart[k]) / MeasurementSignal::kRate)));
  }
  std::printf("points: %zu over %.2f s\n", points, wall);
  std::printf("capture thread CPU: %.3f s = %.2f %% of one core\n", cpu, 100.0 * cpu / wall);
  std::printf("reads: %.0f a second\n", static_cast<double>(polls) / wall);
  std::printf("capture-to-graph latency, ms (median / 99th percentile / max):\n");
  std::printf("  lower bound %.2f / %.2f / %.2f\n", Percentile(low, 0.5), Percentile(low, 0.99), Percentile(low, 1.0));
  std::printf("  upper bound %.2f / %.2f / %.2f\n", Percentile(high, 0.5), Percentile(high, 0.99),
              Percentile(high, 1.0));
  return 0;
}
