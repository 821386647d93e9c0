// The engine over the real sound server (a private one: these cases change
// the server's devices and volumes): the catalogue as the main window sees it,
// the master volume, the name check at open, a live sweep started as the
// window starts it, and an output removed in the middle of a sweep.

#include "audio/CDeviceResult.h"
#include "audio/MeasurementEngine.h"
#include "audio/pulse/CPulseDevice.h"
#include "curve/ResponseCurve.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/pulse/PulseTestSupport.h"

#include <gtest/gtest.h>
#include <pulse/volume.h>

#include <atomic>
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
    ASSERT_TRUE(device->Connect()) << device->ServerMessage();
    m_engine = std::make_unique<MeasurementEngine>(std::move(device));
    m_engine->Core().SetCurve(&m_graph);
    int32_t count = 0;
    ASSERT_EQ(Catalogue().ListInputs(count), DeviceError::None);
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
  ASSERT_EQ(Catalogue().ListInputs(count), DeviceError::None);
  m_inputs = count;
  const int a = InputIndex("Monitor of GoneA");
  const int b = InputIndex("Monitor of GoneB");
  ASSERT_EQ(b, a + 1);
  ASSERT_EQ(b, m_inputs - 1);

  // Another source now stands at A's index and A is nowhere: the name
  // check refuses it.
  pulsetest::UnloadModule(first);
  EXPECT_EQ(Capture().Open(Catalogue(), a), DeviceError::DeviceGone);
  EXPECT_FALSE(Capture().ThreadAlive());
  // B moved up into A's place: found there by its name.
  ASSERT_EQ(Capture().Open(Catalogue(), b), DeviceError::None);
  Capture().Close();
  // Nothing stands at B's index any more, and B is gone.
  pulsetest::UnloadModule(second);
  EXPECT_EQ(Capture().Open(Catalogue(), b), DeviceError::DeviceGone);
  EXPECT_EQ(m_engine->Device()->ServerMessage(), "No such entity");
}

// A live measurement start as the main window does it: the playback thread
// starts before the measurement flag and writes nothing, then plays the
// signal; the chord comes back through the virtual loudspeaker and the
// points begin.
TEST_F(PulseEngine, LiveSweepStartedBeforeTheFlagReachesTheAnalysis) {
  const int input = InputIndex("Monitor of Measurement output");
  const int output = OutputIndex("Virtual loudspeaker");
  ASSERT_GE(input, 0);
  ASSERT_GE(output, 0);
  ASSERT_TRUE(Catalogue().ChooseInput(input));
  ChooseOutput(output);

  m_graph.ResetCurve();
  Core().Reset();
  const DeviceError opened = Capture().Open(Catalogue(), input);
  ASSERT_EQ(opened, DeviceError::None) << CDeviceResult::ErrorText(opened) << m_engine->Device()->ServerMessage();
  ASSERT_EQ(Capture().Start(), DeviceError::None);
  ASSERT_GT(m_engine->Signal().Build(20.0, 20000.0), 0);
  ASSERT_EQ(Player().OpenOutput(Catalogue().OutputDevice()), DeviceError::None);
  ASSERT_TRUE(Player().StartPlayback());
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  Core().SetMode(EMeasureMode::Measuring);

  EXPECT_TRUE(WaitFor([this] { return Player().SignalPosition() > 0; }, 1000)) << "the playback never began";
  EXPECT_TRUE(WaitFor([this] { return Core().Triggered(); }, 5000)) << "no chord came back";
  EXPECT_TRUE(WaitFor([this] { return m_graph.PointCount() >= 20; }, 5000)) << "no points";
  EXPECT_EQ(Capture().LastError(), DeviceError::None);

  Core().EndMode(EMeasureMode::Measuring);
  Player().SchedulePlaybackEnd(20);
  Capture().Stop();
  Capture().Close();
  EXPECT_TRUE(WaitFor([this] { return !Player().PlaybackThreadExists() && !Player().OutputOpen(); }, 3000));
}

// A chosen output removed while the sweep plays: the playback stream fails
// (it is never moved to another sink) and the player says the device is gone.
TEST_F(PulseEngine, AnOutputRemovedMidSweepEndsThePlaybackAsGone) {
  const int module = pulsetest::LoadNullSink("gone_out", "GoneOut");
  ASSERT_GE(module, 0);
  Catalogue().ListOutputs();
  const int output = OutputIndex("GoneOut");
  ASSERT_GE(output, 0);
  ChooseOutput(output);
  DeviceLossProbe loss;
  Player().SetOutputLostHandler(&loss, DeviceLossProbe::Handle);
  ASSERT_GT(m_engine->Signal().Build(20.0, 20000.0), 0);
  ASSERT_EQ(Player().OpenOutput(Catalogue().OutputDevice()), DeviceError::None);
  Core().SetMode(EMeasureMode::Measuring);
  ASSERT_TRUE(Player().StartPlayback());
  ASSERT_TRUE(WaitFor([this] { return Player().SignalPosition() > 0; }, 2000));
  pulsetest::UnloadModule(module);
  ASSERT_TRUE(WaitFor([&] { return loss.m_calls.load() > 0; }, 5000)) << "the removal went unnoticed";
  EXPECT_EQ(loss.m_error.load(), DeviceError::DeviceGone);
  EXPECT_EQ(Player().LostError(), DeviceError::DeviceGone);
  Core().EndMode(EMeasureMode::Measuring);
  Player().SchedulePlaybackEnd(20);
  EXPECT_TRUE(WaitFor([this] { return !Player().PlaybackThreadExists() && !Player().OutputOpen(); }, 3000));
  EXPECT_EQ(loss.m_calls.load(), 1);
  Player().SetOutputLostHandler(nullptr, nullptr);
}

}  // namespace
