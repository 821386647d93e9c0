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
    ASSERT_TRUE(m_device.Connect()) << m_device.LastErrorDetail();
  }

  CPulseDevice m_device;
};

TEST_F(PulseCatalogue, OutputsAreTheSinksByDescriptionInServerOrder) {
  const auto sinks = ServerDevices("sinks");
  ASSERT_GE(sinks.size(), 4u);
  ASSERT_EQ(m_device.OutputDeviceCount(), static_cast<int32_t>(sinks.size()));

  std::vector<std::string> descriptions;
  ASSERT_TRUE(m_device.EnumerateOutputDescriptions(
      [](void* context, const char* text) {
        static_cast<std::vector<std::string>*>(context)->push_back(text);
        return true;
      },
      &descriptions));
  ASSERT_EQ(descriptions.size(), sinks.size());
  char product[64];
  for (size_t i = 0; i < sinks.size(); ++i) {
    EXPECT_EQ(descriptions[i], sinks[i].second) << "sink " << sinks[i].first;
    ASSERT_EQ(m_device.OutputProductName(static_cast<int32_t>(i), product, sizeof product), kWaveOk);
    EXPECT_EQ(std::string(product), sinks[i].second.substr(0, 31));
  }
  EXPECT_EQ(descriptions[0], "Measurement output");
  EXPECT_NE(m_device.OutputProductName(static_cast<int32_t>(sinks.size()), product, sizeof product), kWaveOk);
}

TEST_F(PulseCatalogue, CaptureEndpointsAreTheSourcesByDescriptionInServerOrder) {
  const auto sources = ServerDevices("sources");
  uint32_t count = 0;
  ASSERT_EQ(m_device.CaptureEndpointCount(count), kAudioOk);
  ASSERT_EQ(count, sources.size());
  char name[512];
  for (uint32_t i = 0; i < count; ++i) {
    ASSERT_EQ(m_device.CaptureEndpointName(i, name, sizeof name), kAudioOk);
    EXPECT_EQ(std::string(name), sources[i].second) << "source " << sources[i].first;
  }
  EXPECT_GE(pulsetest::CaptureIndex(m_device, "Monitor of Measurement output"), 0);
  // Names are cut to the caller's buffer.
  char shortName[8];
  ASSERT_EQ(m_device.CaptureEndpointName(0, shortName, sizeof shortName), kAudioOk);
  EXPECT_EQ(std::string(shortName), sources[0].second.substr(0, 7));
  EXPECT_NE(m_device.CaptureEndpointName(count, name, sizeof name), kAudioOk);
}

// One case for everything that changes the volume sink, so that nothing else
// moves it meanwhile.
TEST_F(PulseCatalogue, MasterVolumeIsTheSinkVolumeBothWays) {
  const int out = pulsetest::OutputIndex(m_device, "Volume test output");
  ASSERT_GE(out, 0);

  for (const float level : {0.5f, 0.25f, 1.0f, 0.0f, 0.7f, 1.0f / 24.0f}) {
    ASSERT_EQ(m_device.SetMasterVolume(out, level), kAudioOk) << level;
    EXPECT_EQ(SinkVolumeRaw("volume_out"), std::llround(static_cast<double>(level) * PA_VOLUME_NORM)) << level;
    float back = -1.0f;
    ASSERT_EQ(m_device.GetMasterVolume(out, back), kAudioOk);
    EXPECT_NEAR(back, level, 1.0 / PA_VOLUME_NORM) << level;
  }

  // Changes made outside the program are what it reads.
  Pactl("set-sink-volume volume_out 21845");
  float level = -1.0f;
  ASSERT_EQ(m_device.GetMasterVolume(out, level), kAudioOk);
  EXPECT_FLOAT_EQ(level, 21845.0f / PA_VOLUME_NORM);
  Pactl("set-sink-volume volume_out 0.5");
  ASSERT_EQ(m_device.GetMasterVolume(out, level), kAudioOk);
  EXPECT_FLOAT_EQ(level, static_cast<float>(static_cast<double>(pa_sw_volume_from_linear(0.5)) / PA_VOLUME_NORM));

  // Levels outside 0..1 and unknown outputs are refused, the volume kept.
  EXPECT_NE(m_device.SetMasterVolume(out, 1.5f), kAudioOk);
  EXPECT_NE(m_device.SetMasterVolume(out, -0.1f), kAudioOk);
  EXPECT_NE(m_device.GetMasterVolume(m_device.OutputDeviceCount(), level), kAudioOk);
  EXPECT_EQ(SinkVolumeRaw("volume_out"), static_cast<long>(pa_sw_volume_from_linear(0.5)));
}

TEST_F(PulseCatalogue, DefaultOutputVolumeIsTheDefaultSinkVolume) {
  float level = -1.0f;
  ASSERT_EQ(m_device.GetMasterVolume(kDefaultOutput, level), kAudioOk);
  EXPECT_FLOAT_EQ(level, static_cast<float>(SinkVolumeRaw("@DEFAULT_SINK@")) / PA_VOLUME_NORM);
}

TEST(PulseNoServer, FailuresCarryTheServerExplanation) {
  // A server address where nothing answers: the layer must say so at once.
  const std::string saved = pulsetest::ServerAddress();
  setenv("PULSE_SERVER", "unix:/nonexistent/phonometrica/native", 1);
  EXPECT_EQ(CreatePulseAudioDevice(), nullptr);

  CPulseDevice device;
  EXPECT_FALSE(device.Connect());
  uint32_t count = 7;
  EXPECT_EQ(device.CaptureEndpointCount(count), kAudioServiceNotRunning);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(device.OutputDeviceCount(), 0);
  EXPECT_STRNE(device.LastErrorDetail(), "");
  float level = 0.0f;
  EXPECT_EQ(device.GetMasterVolume(kDefaultOutput, level), kAudioServiceNotRunning);
  const CAudioFormat format{kFormatPcm, 2, 48000, 192000, 4, 16, 18, 0, 0};
  EXPECT_EQ(device.OpenWaveOut(kDefaultOutput, format, nullptr, nullptr), kWaveNoDriver);
  char name[64];
  EXPECT_EQ(device.CaptureEndpointName(0, name, sizeof name), kAudioServiceNotRunning);
  EXPECT_NE(device.OpenCaptureEndpoint(0), kAudioOk);
  EXPECT_STREQ(device.LastErrorDetail(), "Connection refused");
  setenv("PULSE_SERVER", saved.c_str(), 1);
}

}  // namespace
