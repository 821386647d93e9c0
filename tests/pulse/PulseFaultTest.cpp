// The sound server dies in the middle of a measurement: capture and playback
// end on their own within their bounded waits, the devices close without a
// hang, and the next open reports the server's absence with its explanation.
// Runs on a private server of its own (with-pulse.sh --new), which it kills.

#include "audio/CDeviceResult.h"
#include "audio/MeasurementEngine.h"
#include "audio/pulse/CPulseDevice.h"
#include "curve/ResponseCurve.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/pulse/PulseTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

int IndexOf(const char* (DeviceCatalogue::*nameAt)(int32_t) const, const DeviceCatalogue& catalogue, int count,
            const char* name) {
  for (int i = 0; i < count; ++i) {
    if (std::strcmp((catalogue.*nameAt)(i), name) == 0) {
      return i;
    }
  }
  return -1;
}

TEST(PulseServerKilled, MeasurementEndsCleanlyAndTheNextOpenExplains) {
  REQUIRE_PULSE_SERVER();
  auto device = std::make_unique<CPulseDevice>();
  ASSERT_TRUE(device->Connect()) << device->ServerMessage();
  auto engine = std::make_unique<MeasurementEngine>(std::move(device));
  ResponseCurve graph;
  engine->Core().SetCurve(&graph);
  DeviceCatalogue& catalogue = engine->Catalogue();
  CaptureStream& capture = engine->Capture();
  SignalPlayer& player = engine->Player();
  MeasurementCore& core = engine->Core();

  int32_t inputs = 0;
  ASSERT_EQ(catalogue.ListInputs(inputs), DeviceError::None);
  const int32_t outputs = catalogue.ListOutputs();
  const int input = IndexOf(&DeviceCatalogue::InputNameAt, catalogue, inputs, "Monitor of Measurement output");
  const int output = IndexOf(&DeviceCatalogue::OutputNameAt, catalogue, outputs, "Virtual loudspeaker");
  ASSERT_GE(input, 0);
  ASSERT_GE(output, 0);

  core.Reset();
  ASSERT_EQ(capture.Open(catalogue, input), DeviceError::None);
  ASSERT_EQ(capture.Start(), DeviceError::None);
  ASSERT_GT(engine->Signal().Build(20.0, 20000.0), 0);
  ASSERT_EQ(player.OpenOutput(output), DeviceError::None);
  core.SetMode(EMeasureMode::Measuring);
  ASSERT_TRUE(player.StartPlayback());
  ASSERT_TRUE(WaitFor([&] { return graph.PointCount() >= 10; }, 8000)) << "the measurement never got going";

  ASSERT_TRUE(pulsetest::KillServer());
  const auto killed = Clock::now();

  // The capture thread ends by itself with the server's absence as its error.
  EXPECT_TRUE(WaitFor([&] { return !capture.ThreadAlive(); }, 2000));
  EXPECT_EQ(capture.LastError(), DeviceError::ServerStopped);
  // The playback thread sees it too, and says the same.
  EXPECT_TRUE(WaitFor([&] { return player.LostError() != DeviceError::None; }, 2000));
  EXPECT_EQ(player.LostError(), DeviceError::ServerStopped);
  // The server's own words are passed on.
  const std::string detail = engine->Device()->ServerMessage();
  EXPECT_EQ(detail, "Connection terminated");
  const std::string text =
      CDeviceResult::Failure(EDeviceStep::Capture, capture.LastError()).Explained(detail).CutAt(2.5).Text();
  EXPECT_EQ(text, "The sound server stopped (Connection terminated): the measurement was cut at 2.5 s.");
  // No more points, and what was recorded stays.
  const int32_t points = graph.PointCount();
  const int32_t recorded = core.ReadProgress().m_recorded;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(graph.PointCount(), points);
  EXPECT_GT(recorded, 0);
  EXPECT_EQ(core.ReadProgress().m_recorded, recorded);

  // Stopping as the main window does ends every thread and closes the output.
  core.EndMode(EMeasureMode::Measuring);
  player.SchedulePlaybackEnd(20);
  capture.Stop();
  capture.Close();
  EXPECT_TRUE(WaitFor([&] { return !player.PlaybackThreadExists() && !player.OutputOpen(); }, 3000))
      << "playback thread " << player.PlaybackThreadExists() << " output open " << player.OutputOpen() << " ending "
      << player.Ending();
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - killed).count(), 4.0);

  // Opening again: no server, and the server's reason.
  EXPECT_EQ(capture.Open(catalogue, input), DeviceError::ServerUnreachable);
  EXPECT_EQ(engine->Device()->ServerMessage(), "Connection refused");
  EXPECT_EQ(player.OpenOutput(output), DeviceError::ServerUnreachable);
}

}  // namespace
