// Device lists and master volume against the private sound server, checked
// against what the server itself reports through pactl.

#include "audio/CAudioBackend.h"
#include "audio/pulse/CPulseDevice.h"
#include "tests/pulse/PulseTestSupport.h"

#include <gtest/gtest.h>
#include <pulse/volume.h>

#include <cmath>
#include <string>
#include <vector>

using pulsetest::Pactl;
using pulsetest::ServerDevices;
using pulsetest::SinkVolumeRaw;

namespace {

class PulseCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PULSE_SERVER();
    // A failed Connect stops the case and prints the server's own message.
    ASSERT_TRUE(m_device.Connect()) << m_device.ServerMessage();
  }

  CPulseDevice m_device;
};

TEST_F(PulseCatalogue, OutputsAreTheSinksByDescriptionInServerOrder) {
  // Pairs of the server's name and description for each sink, in the order the server lists them.
  const auto sinks = ServerDevices("sinks");
  // At least four sinks must exist on the private server.
  ASSERT_GE(sinks.size(), 4u);
  ASSERT_EQ(m_device.OutputCount(), static_cast<int32_t>(sinks.size()));
  char name[512];
  for (size_t i = 0; i < sinks.size(); ++i) {
    ASSERT_EQ(m_device.OutputName(static_cast<int32_t>(i), name, sizeof name), DeviceError::None);
    EXPECT_EQ(std::string(name), sinks[i].second) << "sink " << sinks[i].first;
  }
  // The first sink the server lists must be the measurement output.
  ASSERT_EQ(m_device.OutputName(0, name, sizeof name), DeviceError::None);
  EXPECT_STREQ(name, "Measurement output");
  // An index equal to the count is one past the last output.
  EXPECT_EQ(m_device.OutputName(static_cast<int32_t>(sinks.size()), name, sizeof name), DeviceError::NoSuchDevice);
}

TEST_F(PulseCatalogue, InputsAreTheSourcesByDescriptionInServerOrder) {
  const auto sources = ServerDevices("sources");
  uint32_t count = 0;
  // InputCount reports through its argument, whereas OutputCount returns the count.
  ASSERT_EQ(m_device.InputCount(count), DeviceError::None);
  ASSERT_EQ(count, sources.size());
  char name[512];
  for (uint32_t i = 0; i < count; ++i) {
    ASSERT_EQ(m_device.InputName(i, name, sizeof name), DeviceError::None);
    EXPECT_EQ(std::string(name), sources[i].second) << "source " << sources[i].first;
  }
  EXPECT_GE(pulsetest::CaptureIndex(m_device, "Monitor of Measurement output"), 0);
  // Names are cut to the caller's buffer.
  char shortName[8];
  // An 8-byte buffer holds 7 characters plus the terminator, hence the substr(0, 7) comparison.
  ASSERT_EQ(m_device.InputName(0, shortName, sizeof shortName), DeviceError::None);
  EXPECT_EQ(std::string(shortName), sources[0].second.substr(0, 7));
  EXPECT_EQ(m_device.InputName(count, name, sizeof name), DeviceError::NoSuchDevice);
  // After NoSuchDevice, ServerMessage carries the server's text for the failed lookup.
  EXPECT_EQ(m_device.ServerMessage(), "No such entity");
}

// One case for everything that changes the volume sink, so that nothing else
// moves it meanwhile.
TEST_F(PulseCatalogue, MasterVolumeIsTheSinkVolumeBothWays) {
  // This is -1 when no output has that description.
  const int out = pulsetest::OutputIndex(m_device, "Volume test output");
  ASSERT_GE(out, 0);

  for (const float level : {0.5f, 0.25f, 1.0f, 0.0f, 0.7f, 1.0f / 24.0f}) {
    ASSERT_EQ(m_device.SetVolume(out, level), DeviceError::None) << level;
    // The raw volume is the level times PA_VOLUME_NORM (65536), rounded. For example, 0.5 gives
    // 32768 and 1/24 gives 2730.67, which rounds to 2731.
    EXPECT_EQ(SinkVolumeRaw("volume_out"), std::llround(static_cast<double>(level) * PA_VOLUME_NORM)) << level;
    float back = -1.0f;
    ASSERT_EQ(m_device.GetVolume(out, back), DeviceError::None);
    // Reading back may differ by one raw step.
    EXPECT_NEAR(back, level, 1.0 / PA_VOLUME_NORM) << level;
  }

  // Changes made outside the program are what it reads.
  Pactl("set-sink-volume volume_out 21845");
  float level = -1.0f;
  ASSERT_EQ(m_device.GetVolume(out, level), DeviceError::None);
  EXPECT_FLOAT_EQ(level, 21845.0f / PA_VOLUME_NORM);
  // pactl takes 0.5 as a linear factor and stores pa_sw_volume_from_linear(0.5), which is about
  // 0.79 of PA_VOLUME_NORM. GetVolume reports that raw fraction, not 0.5.
  Pactl("set-sink-volume volume_out 0.5");
  ASSERT_EQ(m_device.GetVolume(out, level), DeviceError::None);
  EXPECT_FLOAT_EQ(level, static_cast<float>(static_cast<double>(pa_sw_volume_from_linear(0.5)) / PA_VOLUME_NORM));

  // Levels outside 0..1 and unknown outputs are refused, the volume kept.
  EXPECT_NE(m_device.SetVolume(out, 1.5f), DeviceError::None);
  EXPECT_NE(m_device.SetVolume(out, -0.1f), DeviceError::None);
  // OutputCount is one past the last valid output index.
  EXPECT_EQ(m_device.GetVolume(m_device.OutputCount(), level), DeviceError::NoSuchDevice);
  // The sink still holds what pactl set before the refused calls.
  EXPECT_EQ(SinkVolumeRaw("volume_out"), static_cast<long>(pa_sw_volume_from_linear(0.5)));
}

TEST_F(PulseCatalogue, DefaultOutputVolumeIsTheDefaultSinkVolume) {
  float level = -1.0f;
  // kDefaultOutput addresses the server's default sink, which pactl names @DEFAULT_SINK@.
  ASSERT_EQ(m_device.GetVolume(kDefaultOutput, level), DeviceError::None);
  EXPECT_FLOAT_EQ(level, static_cast<float>(SinkVolumeRaw("@DEFAULT_SINK@")) / PA_VOLUME_NORM);
}

TEST(PulseNoServer, FailuresCarryTheServerExplanation) {
  // A server address where nothing answers: the layer must say so at once.
  const std::string saved = pulsetest::ServerAddress();
  // A socket path where nothing listens.
  setenv("PULSE_SERVER", "unix:/nonexistent/phonometrica/native", 1);
  // Device creation yields nullptr when no server answers.
  EXPECT_EQ(CreatePulseAudioDevice(), nullptr);

  CPulseDevice device;
  EXPECT_FALSE(device.Connect());
  // The count is seeded with 7 to show that a failed InputCount resets it to 0.
  uint32_t count = 7;
  EXPECT_EQ(device.InputCount(count), DeviceError::ServerUnreachable);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(device.OutputCount(), 0);
  EXPECT_NE(device.ServerMessage(), "");
  float level = 0.0f;
  EXPECT_EQ(device.GetVolume(kDefaultOutput, level), DeviceError::ServerUnreachable);
  EXPECT_EQ(device.OpenPlayback(kDefaultOutput, 48000), DeviceError::ServerUnreachable);
  char name[64];
  EXPECT_EQ(device.InputName(0, name, sizeof name), DeviceError::ServerUnreachable);
  // Only a failure of some kind is required here, not a specific code.
  EXPECT_NE(device.OpenCapture(0, 48000, 2), DeviceError::None);
  // After all these calls, the message is the socket's refusal.
  EXPECT_EQ(device.ServerMessage(), "Connection refused");
  setenv("PULSE_SERVER", saved.c_str(), 1);
}

}  // namespace
