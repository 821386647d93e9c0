// The device catalogue over a scripted device list: ordering, completion of
// cut names, the default entry, the limits, and the volume's target.
// The simulated pair has one short-named device of each kind, so lists long
// enough to show the rules come from this stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/DeviceCatalogue.h"
#include "audio/sim/CSimLoopback.h"

namespace {

class CListedDevices : public CAudioDevice {
 public:
  std::vector<std::string> m_inputs;
  std::vector<std::string> m_outputs;       // full names
  std::vector<std::string> m_descriptions;  // what the long list says
  bool m_descriptionsAvailable = true;
  int32_t m_volumeDevice = 99;

  int32_t CaptureEndpointCount(uint32_t& count) override {
    count = static_cast<uint32_t>(m_inputs.size());
    return kAudioOk;
  }
  int32_t CaptureEndpointName(uint32_t index, char* name, size_t size) override {
    std::snprintf(name, size, "%s", m_inputs.at(index).c_str());
    return kAudioOk;
  }
  int32_t OutputDeviceCount() override { return static_cast<int32_t>(m_outputs.size()); }
  int32_t OutputProductName(int32_t device, char* name, size_t size) override {
    std::snprintf(name, size < 32 ? size : 32, "%s", m_outputs.at(device).c_str());
    return kWaveOk;
  }
  bool EnumerateOutputDescriptions(bool (*add)(void*, const char*), void* context) override {
    for (const auto& text : m_descriptions) {
      add(context, text.c_str());
    }
    return m_descriptionsAvailable;
  }
  int32_t SetMasterVolume(int32_t device, float) override {
    m_volumeDevice = device;
    return kAudioOk;
  }
  int32_t GetMasterVolume(int32_t device, float& level) override {
    m_volumeDevice = device;
    level = 0.25f;
    return kAudioOk;
  }
  int32_t OpenWaveOut(int32_t, const CAudioFormat&, WaveOutCallback, void*) override { return kWaveNoDriver; }
  int32_t PrepareHeader(CWaveHeader&) override { return kWaveInvalidHandle; }
  int32_t UnprepareHeader(CWaveHeader&) override { return kWaveInvalidHandle; }
  int32_t WriteHeader(CWaveHeader&) override { return kWaveInvalidHandle; }
  int32_t ResetWaveOut() override { return kWaveInvalidHandle; }
  int32_t CloseWaveOut() override { return kWaveInvalidHandle; }
  int32_t OpenCaptureEndpoint(uint32_t) override { return kAudioUnexpected; }
  int32_t GetCaptureMixFormat(CAudioFormat&) override { return kAudioUnexpected; }
  int32_t GetCaptureDevicePeriod(int64_t&) override { return kAudioUnexpected; }
  int32_t InitializeCapture(const CAudioFormat&, int64_t) override { return kAudioUnexpected; }
  int32_t GetCaptureBufferSize(uint32_t&) override { return kAudioUnexpected; }
  int32_t StartCaptureStream() override { return kAudioUnexpected; }
  int32_t StopCaptureStream() override { return kAudioUnexpected; }
  int32_t GetNextPacketSize(uint32_t&) override { return kAudioUnexpected; }
  int32_t GetCaptureBuffer(const int32_t*&, uint32_t&, uint32_t&) override { return kAudioUnexpected; }
  int32_t ReleaseCaptureBuffer(uint32_t) override { return kAudioUnexpected; }
  void CloseCaptureEndpoint() override {}
};

class CatalogueTest : public ::testing::Test {
 protected:
  std::unique_ptr<CListedDevices> m_devices = std::make_unique<CListedDevices>();
  DeviceCatalogue m_catalogue{m_devices.get()};
};

TEST_F(CatalogueTest, OutputsAreCompletedAndEndWithTheDefault) {
  m_devices->m_outputs = {"Speakers (High Definition Audio Device)", "USB Headset", "HDMI"};
  m_devices->m_descriptions = {"usb headset (stereo)", "SPEAKERS (HIGH DEFINITION AUDIO DEVICE)"};
  ASSERT_EQ(m_catalogue.ListOutputs(), 4);
  // Cut at 31 characters, then completed by the first description that
  // begins with the cut name, whatever the case.
  EXPECT_STREQ(m_catalogue.OutputNameAt(0), "SPEAKERS (HIGH DEFINITION AUDIO DEVICE)");
  EXPECT_STREQ(m_catalogue.OutputNameAt(1), "usb headset (stereo)");
  EXPECT_STREQ(m_catalogue.OutputNameAt(2), "HDMI");  // no description: the reported text
  EXPECT_STREQ(m_catalogue.OutputNameAt(3), "System default output");
}

TEST_F(CatalogueTest, WithoutDescriptionsNamesStayCut) {
  m_devices->m_outputs = {"Speakers (High Definition Audio Device)"};
  m_devices->m_descriptions = {"Speakers (High Definition Audio Device)"};
  m_devices->m_descriptionsAvailable = false;
  ASSERT_EQ(m_catalogue.ListOutputs(), 2);
  EXPECT_STREQ(m_catalogue.OutputNameAt(0), "Speakers (High Definition Audio");
  EXPECT_EQ(std::strlen(m_catalogue.OutputNameAt(0)), 31u);
}

TEST_F(CatalogueTest, AtMost31OutputsAndOnlyTheDefaultWithoutDevices) {
  EXPECT_EQ(m_catalogue.ListOutputs(), 1);
  EXPECT_STREQ(m_catalogue.OutputNameAt(0), "System default output");
  for (int i = 0; i < 40; ++i) {
    m_devices->m_outputs.push_back("Output " + std::to_string(i));
  }
  ASSERT_EQ(m_catalogue.ListOutputs(), 32);
  EXPECT_STREQ(m_catalogue.OutputNameAt(30), "Output 30");
  EXPECT_STREQ(m_catalogue.OutputNameAt(31), "System default output");
}

TEST_F(CatalogueTest, InputListEndsAtTheFirstNamelessEndpoint) {
  int32_t count = -1;
  EXPECT_EQ(m_catalogue.ListInputs(count), kAudioUnexpected);  // none at all
  m_devices->m_inputs = {"Microphone (USB Audio)", "Line In", "", "After the gap"};
  ASSERT_EQ(m_catalogue.ListInputs(count), kAudioOk);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(m_catalogue.InputNameAt(1), "Line In");
  EXPECT_STREQ(m_catalogue.InputNameAt(2), "");
}

TEST_F(CatalogueTest, VolumeActsOnTheChosenOutputOrTheDefault) {
  m_devices->m_outputs = {"A", "B", "C"};
  ASSERT_EQ(m_catalogue.ListOutputs(), 4);
  float level = 5.0f;
  EXPECT_FALSE(m_catalogue.GetOutputVolume(level));  // no output chosen
  EXPECT_EQ(level, -1.0f);
  EXPECT_FALSE(m_catalogue.SetOutputVolume(0.5f));

  m_catalogue.ChooseOutput(1);
  EXPECT_STREQ(m_catalogue.OutputName(), "B");
  EXPECT_TRUE(m_catalogue.SetOutputVolume(0.5f));
  EXPECT_EQ(m_devices->m_volumeDevice, 1);
  m_catalogue.ChooseOutput(3);  // the default entry
  EXPECT_STREQ(m_catalogue.OutputName(), "System default output");
  EXPECT_TRUE(m_catalogue.GetOutputVolume(level));
  EXPECT_EQ(level, 0.25f);
  EXPECT_EQ(m_devices->m_volumeDevice, kDefaultOutput);
  m_catalogue.ChooseOutput(-1);
  EXPECT_TRUE(m_catalogue.SetOutputVolume(0.1f));
  EXPECT_EQ(m_devices->m_volumeDevice, kDefaultOutput);
  // A stored name that is not listed yet plays on the default output.
  m_catalogue.PresetOutput("C");
  EXPECT_TRUE(m_catalogue.SetOutputVolume(0.2f));
  EXPECT_EQ(m_devices->m_volumeDevice, kDefaultOutput);
}

TEST(SimulatedCatalogue, ListsTheLoopbackPair) {
  CSimLoopback sim(true);
  DeviceCatalogue catalogue(&sim);
  int32_t count = 0;
  ASSERT_EQ(catalogue.ListInputs(count), kAudioOk);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(catalogue.InputNameAt(0), "Simulated microphone");
  ASSERT_EQ(catalogue.ListOutputs(), 2);
  EXPECT_STREQ(catalogue.OutputNameAt(0), "Simulated loudspeaker");
  EXPECT_STREQ(catalogue.OutputNameAt(1), "System default output");
  EXPECT_STREQ(DeviceCatalogue::OutputNameAlias("windows audio mapper"), "System default output");
  EXPECT_STREQ(DeviceCatalogue::OutputNameAlias("USB Headset"), "USB Headset");
}

}  // namespace
