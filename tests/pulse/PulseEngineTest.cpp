// The engine over the real sound server (a private one: these cases change
// the server's devices and volumes): the catalogue as the main window sees it,
// the master volume, the name check at open, and a live sweep with the
// playback thread's restart.

#include "audio/CAudio.h"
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
    m_audio = std::make_unique<CAudio>(std::move(device));
    m_audio->SetGraph(&m_graph);
    int32_t count = 0;
    ASSERT_EQ(m_audio->ListInputs(count), kAudioOk);
    m_inputs = count;
    m_audio->m_outputCount = m_audio->ListOutputs();
  }

  int InputIndex(const std::string& name) const {
    for (int i = 0; i < m_inputs; ++i) {
      if (name == m_audio->m_inputNames[i]) {
        return i;
      }
    }
    return -1;
  }

  int OutputIndex(const std::string& name) const {
    for (int i = 0; i < m_audio->m_outputCount; ++i) {
      if (name == m_audio->m_outputNames[i]) {
        return i;
      }
    }
    return -1;
  }

  void ChooseOutput(int index) {
    const bool mapper = index == m_audio->m_outputCount - 1;
    m_audio->m_outputId = mapper ? kDefaultOutput : index;
    std::snprintf(m_audio->m_outputName, sizeof m_audio->m_outputName, "%s", m_audio->m_outputNames[index]);
  }

  ResponseCurve m_graph;
  std::unique_ptr<CAudio> m_audio;
  int m_inputs = 0;
};

TEST_F(PulseEngine, ListsSourcesAndSinksWithTheMapperLast) {
  const auto sources = pulsetest::ServerDevices("sources");
  const auto sinks = pulsetest::ServerDevices("sinks");
  ASSERT_EQ(m_inputs, static_cast<int>(sources.size()));
  for (int i = 0; i < m_inputs; ++i) {
    EXPECT_EQ(std::string(m_audio->m_inputNames[i]), sources[i].second);
  }
  ASSERT_EQ(m_audio->m_outputCount, static_cast<int32_t>(sinks.size()) + 1);
  for (size_t i = 0; i < sinks.size(); ++i) {
    EXPECT_EQ(std::string(m_audio->m_outputNames[i]), sinks[i].second);
  }
  EXPECT_STREQ(m_audio->m_outputNames[sinks.size()], "System default output");
}

TEST_F(PulseEngine, VolumeOfTheChosenOutputAndOfTheMapper) {
  ChooseOutput(OutputIndex("Volume test output"));
  ASSERT_TRUE(m_audio->SetOutputVolume(0.5f));
  EXPECT_EQ(pulsetest::SinkVolumeRaw("volume_out"), PA_VOLUME_NORM / 2);
  pulsetest::Pactl("set-sink-volume volume_out 16384");
  float level = -1.0f;
  ASSERT_TRUE(m_audio->GetOutputVolume(level));
  EXPECT_FLOAT_EQ(level, 0.25f);

  // The mapper entry is the server's default sink.
  ChooseOutput(m_audio->m_outputCount - 1);
  ASSERT_TRUE(m_audio->SetOutputVolume(0.75f));
  EXPECT_EQ(pulsetest::SinkVolumeRaw("@DEFAULT_SINK@"), std::lround(0.75 * PA_VOLUME_NORM));
  EXPECT_EQ(pulsetest::SinkVolumeRaw("volume_out"), 16384);
  ASSERT_TRUE(m_audio->SetOutputVolume(1.0f));
}

TEST_F(PulseEngine, ASourceGoneSinceTheListIsRefusedAtOpen) {
  const int first = pulsetest::LoadNullSink("gone_a", "GoneA");
  const int second = pulsetest::LoadNullSink("gone_b", "GoneB");
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  int32_t count = 0;
  ASSERT_EQ(m_audio->ListInputs(count), kAudioOk);
  m_inputs = count;
  const int a = InputIndex("Monitor of GoneA");
  const int b = InputIndex("Monitor of GoneB");
  ASSERT_EQ(b, a + 1);
  ASSERT_EQ(b, m_inputs - 1);

  // Another source now stands at A's index: the name check refuses it.
  pulsetest::UnloadModule(first);
  EXPECT_EQ(m_audio->OpenInput(a), kAudioUnexpected);
  EXPECT_FALSE(m_audio->CaptureThreadExists());
  // Nothing stands at B's index any more.
  pulsetest::UnloadModule(second);
  EXPECT_EQ(m_audio->OpenInput(b), kAudioDeviceInvalidated);
  EXPECT_STREQ(m_audio->Device()->LastErrorDetail(), "No such entity");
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
  m_audio->m_inputIndex = input;
  std::snprintf(m_audio->m_inputName, sizeof m_audio->m_inputName, "%s", m_audio->m_inputNames[input]);
  ChooseOutput(output);

  m_graph.ResetCurve();
  m_audio->ResetMeasurement();
  const int32_t opened = m_audio->OpenInput(input);
  ASSERT_EQ(opened, kAudioOk) << m_audio->ErrorText(opened) << m_audio->Device()->LastErrorDetail();
  ASSERT_EQ(m_audio->StartCapture(), kAudioOk);
  ASSERT_GT(m_audio->BuildTestSignal(20.0, 20000.0), 0);
  ASSERT_EQ(m_audio->OpenOutput(m_audio->m_requestedRate.load(), m_audio->m_outputId), kWaveOk);
  m_audio->Device()->ResetWaveOut();
  m_audio->m_outputOpen.store(1);
  ASSERT_TRUE(m_audio->StartPlayback());
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  m_audio->m_measuring.store(1);

  EXPECT_TRUE(WaitFor([this] { return m_audio->m_playPosition.load() > 0; }, 1000))
      << "the playback never started over";
  EXPECT_TRUE(WaitFor([this] { return m_audio->m_triggered.load() != 0; }, 5000)) << "no chord came back";
  EXPECT_TRUE(WaitFor([this] { return m_graph.PointCount() >= 20; }, 5000)) << "no points";
  EXPECT_EQ(m_audio->m_captureError.load(), kAudioOk);

  m_audio->m_measuring.store(0);
  m_audio->SchedulePlaybackEnd(20);
  m_audio->StopCapture();
  m_audio->CloseInput();
  EXPECT_TRUE(
      WaitFor([this] { return !m_audio->PlaybackThreadExists() && m_audio->m_waveOut.load() == nullptr; }, 3000));
  EXPECT_EQ(m_audio->m_outputOpen.load(), 0);
}

}  // namespace
