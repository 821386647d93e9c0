// The engine over the real sound server (a private one: these cases change
// the server's devices and volumes): the catalogue as the main window sees it,
// the master volume, the name check at open, and a live sweep with the
// playback thread's restart.

#include "audio/CDeviceResult.h"
#include "audio/MeasurementEngine.h"
#include "audio/pulse/CPulseDevice.h"
#include "curve/ResponseCurve.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/pulse/PulseTestSupport.h"

#include <gtest/gtest.h>
#include <pulse/volume.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

namespace {

class PulseEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PULSE_SERVER();
    auto device = std::make_unique<CPulseDevice>();
    ASSERT_TRUE(device->Connect()) << device->LastErrorDetail();
    m_engine = std::make_unique<MeasurementEngine>(std::move(device));
    m_engine->Core().SetCurve(&m_graph);
    int32_t count = 0;
    ASSERT_EQ(Catalogue().ListInputs(count), kAudioOk);
    m_inputs = count;
    Catalogue().ListOutputs();
  }

  DeviceCatalogue& Catalogue() { return m_engine->Catalogue(); }
  const DeviceCatalogue& Catalogue() const { return m_engine->Catalogue(); }
  CaptureStream& Capture() { return m_engine->Capture(); }
  SignalPlayer& Player() { return m_engine->Player(); }
  MeasurementCore& Core() { return m_engine->Core(); }

  int InputIndex(const std::string& name) const {
    for (int i = 0; i < m_inputs; ++i) {
      if (name == Catalogue().InputNameAt(i)) {
        return i;
      }
    }
    return -1;
  }

  int OutputIndex(const std::string& name) const {
    for (int i = 0; i < Catalogue().OutputCount(); ++i) {
      if (name == Catalogue().OutputNameAt(i)) {
        return i;
      }
    }
    return -1;
  }

  void ChooseOutput(int index) { Catalogue().ChooseOutput(index); }

  ResponseCurve m_graph;
  std::unique_ptr<MeasurementEngine> m_engine;
  int m_inputs = 0;
};

TEST_F(PulseEngine, ListsSourcesAndSinksWithTheMapperLast) {
  const auto sources = pulsetest::ServerDevices("sources");
  const auto sinks = pulsetest::ServerDevices("sinks");
  ASSERT_EQ(m_inputs, static_cast<int>(sources.size()));
  for (int i = 0; i < m_inputs; ++i) {
    EXPECT_EQ(std::string(Catalogue().InputNameAt(i)), sources[i].second);
  }
  ASSERT_EQ(Catalogue().OutputCount(), static_cast<int32_t>(sinks.size()) + 1);
  for (size_t i = 0; i < sinks.size(); ++i) {
    EXPECT_EQ(std::string(Catalogue().OutputNameAt(i)), sinks[i].second);
  }
  EXPECT_STREQ(Catalogue().OutputNameAt(static_cast<int32_t>(sinks.size())), "System default output");
}

TEST_F(PulseEngine, VolumeOfTheChosenOutputAndOfTheMapper) {
  ChooseOutput(OutputIndex("Volume test output"));
  ASSERT_TRUE(Catalogue().SetOutputVolume(0.5f));
  EXPECT_EQ(pulsetest::SinkVolumeRaw("volume_out"), PA_VOLUME_NORM / 2);
  pulsetest::Pactl("set-sink-volume volume_out 16384");
  float level = -1.0f;
  ASSERT_TRUE(Catalogue().GetOutputVolume(level));
  EXPECT_FLOAT_EQ(level, 0.25f);

  // The mapper entry is the server's default sink.
  ChooseOutput(Catalogue().OutputCount() - 1);
  ASSERT_TRUE(Catalogue().SetOutputVolume(0.75f));
  EXPECT_EQ(pulsetest::SinkVolumeRaw("@DEFAULT_SINK@"), std::lround(0.75 * PA_VOLUME_NORM));
  EXPECT_EQ(pulsetest::SinkVolumeRaw("volume_out"), 16384);
  ASSERT_TRUE(Catalogue().SetOutputVolume(1.0f));
}

TEST_F(PulseEngine, ASourceGoneSinceTheListIsRefusedAtOpen) {
  const int first = pulsetest::LoadNullSink("gone_a", "GoneA");
  const int second = pulsetest::LoadNullSink("gone_b", "GoneB");
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  int32_t count = 0;
  ASSERT_EQ(Catalogue().ListInputs(count), kAudioOk);
  m_inputs = count;
  const int a = InputIndex("Monitor of GoneA");
  const int b = InputIndex("Monitor of GoneB");
  ASSERT_EQ(b, a + 1);
  ASSERT_EQ(b, m_inputs - 1);

  // Another source now stands at A's index: the name check refuses it.
  pulsetest::UnloadModule(first);
  EXPECT_EQ(Capture().Open(Catalogue(), a), kAudioUnexpected);
  EXPECT_FALSE(Capture().ThreadAlive());
  // Nothing stands at B's index any more.
  pulsetest::UnloadModule(second);
  EXPECT_EQ(Capture().Open(Catalogue(), b), kAudioDeviceInvalidated);
  EXPECT_STREQ(m_engine->Device()->LastErrorDetail(), "No such entity");
}

// A live measurement start as the main window does it: the playback thread
// starts before the measurement flag, queues nothing, starts over after 200 ms
// and then plays the signal; the chord comes back through the virtual
// loudspeaker and the points begin.
TEST_F(PulseEngine, LiveSweepStartsOverAndReachesTheAnalysis) {
  const int input = InputIndex("Monitor of Measurement output");
  const int output = OutputIndex("Virtual loudspeaker");
  ASSERT_GE(input, 0);
  ASSERT_GE(output, 0);
  ASSERT_TRUE(Catalogue().ChooseInput(input));
  ChooseOutput(output);

  m_graph.ResetCurve();
  Core().Reset();
  const int32_t opened = Capture().Open(Catalogue(), input);
  ASSERT_EQ(opened, kAudioOk) << CDeviceResult::CaptureCodeText(opened) << m_engine->Device()->LastErrorDetail();
  ASSERT_EQ(Capture().Start(), kAudioOk);
  ASSERT_GT(m_engine->Signal().Build(20.0, 20000.0), 0);
  ASSERT_EQ(Player().OpenOutput(Catalogue().OutputDevice()), kWaveOk);
  ASSERT_TRUE(Player().StartPlayback());
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  Core().SetMode(EMeasureMode::Measuring);

  EXPECT_TRUE(WaitFor([this] { return Player().SignalPosition() > 0; }, 1000)) << "the playback never started over";
  EXPECT_TRUE(WaitFor([this] { return Core().Triggered(); }, 5000)) << "no chord came back";
  EXPECT_TRUE(WaitFor([this] { return m_graph.PointCount() >= 20; }, 5000)) << "no points";
  EXPECT_EQ(Capture().LastError(), kAudioOk);

  Core().EndMode(EMeasureMode::Measuring);
  Player().SchedulePlaybackEnd(20);
  Capture().Stop();
  Capture().Close();
  EXPECT_TRUE(WaitFor([this] { return !Player().PlaybackThreadExists() && !Player().OutputOpen(); }, 3000));
  EXPECT_FALSE(Player().OutputConfirmed());
}

}  // namespace
