// The device catalogue over a scripted device list: ordering, completion of
// cut names, the mapper entry, the limits, and the volume's target.
// The simulated pair has one short-named device of each kind, so lists long
// enough to show the rules come from this stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/CAudio.h"
#include "audio/sim/CSimLoopback.h"

namespace {

// A scripted device: only the catalogue and volume calls act, while opening wave output or a
// capture endpoint fails with a fixed code.
class CListedDevices : public CAudioDevice {
 public:
  std::vector<std::string> m_inputs;
  std::vector<std::string> m_outputs;       // full names
  std::vector<std::string> m_descriptions;  // what the long list says
  bool m_descriptionsAvailable = true;
  // 99 marks that no volume call has been made yet.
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
    // The product name is cut to 31 characters plus the terminator whatever the buffer size, which
    // is the cut the catalogue has to complete.
    std::snprintf(name, size < 32 ? size : 32, "%s", m_outputs.at(device).c_str());
    return kWaveOk;
  }
  // Feeds every description to the callback, then reports whether descriptions are available; when
  // it returns false the catalogue leaves names cut even though the descriptions were passed.
  bool EnumerateOutputDescriptions(bool (*add)(void*, const char*), void* context) override {
    for (const auto& text : m_descriptions) {
      add(context, text.c_str());
    }
    return m_descriptionsAvailable;
  }
  // Records which device the volume was set on; the level itself is ignored.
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
  CListedDevices* m_devices = new CListedDevices;
  std::unique_ptr<CAudio> m_audio = std::make_unique<CAudio>(std::unique_ptr<CAudioDevice>(m_devices));
};

TEST_F(CatalogueTest, OutputsAreCompletedAndEndWithTheMapper) {
  m_devices->m_outputs = {"Speakers (High Definition Audio Device)", "USB Headset", "HDMI"};
  m_devices->m_descriptions = {"usb headset (stereo)", "SPEAKERS (HIGH DEFINITION AUDIO DEVICE)"};
  // Three devices plus the mapper entry at the end.
  ASSERT_EQ(m_audio->ListOutputs(), 4);
  // Cut at 31 characters, then completed by the first description that
  // begins with the cut name, whatever the case.
  EXPECT_STREQ(m_audio->m_outputNames[0], "SPEAKERS (HIGH DEFINITION AUDIO DEVICE)");
  EXPECT_STREQ(m_audio->m_outputNames[1], "usb headset (stereo)");
  EXPECT_STREQ(m_audio->m_outputNames[2], "HDMI");  // no description: the reported text
  EXPECT_STREQ(m_audio->m_outputNames[3], "System default output");
  // The mapper's capability text is the same as its name.
  EXPECT_STREQ(m_audio->m_outputCaps[3], "System default output");
}

TEST_F(CatalogueTest, WithoutDescriptionsNamesStayCut) {
  m_devices->m_outputs = {"Speakers (High Definition Audio Device)"};
  m_devices->m_descriptions = {"Speakers (High Definition Audio Device)"};
  m_devices->m_descriptionsAvailable = false;
  ASSERT_EQ(m_audio->ListOutputs(), 2);
  // "Speakers (High Definition Audio" is exactly 31 characters, the cut the device made.
  EXPECT_STREQ(m_audio->m_outputNames[0], "Speakers (High Definition Audio");
  EXPECT_EQ(std::strlen(m_audio->m_outputNames[0]), 31u);
}

TEST_F(CatalogueTest, AtMost31OutputsAndOnlyTheMapperWithoutDevices) {
  // With no devices only the mapper is listed.
  EXPECT_EQ(m_audio->ListOutputs(), 1);
  EXPECT_STREQ(m_audio->m_outputNames[0], "System default output");
  for (int i = 0; i < 40; ++i) {
    m_devices->m_outputs.push_back("Output " + std::to_string(i));
  }
  // Of 40 outputs the first 31 are kept and the mapper makes 32, at index 31.
  ASSERT_EQ(m_audio->ListOutputs(), 32);
  EXPECT_STREQ(m_audio->m_outputNames[30], "Output 30");
  EXPECT_STREQ(m_audio->m_outputNames[31], "System default output");
}

TEST_F(CatalogueTest, InputListEndsAtTheFirstNamelessEndpoint) {
  int32_t count = -1;
  // An empty input list is an error.
  EXPECT_EQ(m_audio->ListInputs(count), kAudioUnexpected);  // none at all
  // The empty name at index 2 ends the list, so "After the gap" is never read and the count is 2.
  m_devices->m_inputs = {"Microphone (USB Audio)", "Line In", "", "After the gap"};
  ASSERT_EQ(m_audio->ListInputs(count), kAudioOk);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(m_audio->m_inputNames[1], "Line In");
  EXPECT_STREQ(m_audio->m_inputNames[2], "");
}

TEST_F(CatalogueTest, VolumeActsOnTheChosenOutputOrTheDefault) {
  m_devices->m_outputs = {"A", "B", "C"};
  // ListOutputs returns the count and the test stores it itself; the mapper's index, 3 here,
  // follows from it.
  m_audio->m_outputCount = m_audio->ListOutputs();
  float level = 5.0f;
  // With no output chosen both calls fail, and Get sets the level to -1.
  EXPECT_FALSE(m_audio->GetOutputVolume(level));  // no output chosen
  EXPECT_EQ(level, -1.0f);
  EXPECT_FALSE(m_audio->SetOutputVolume(0.5f));

  // Naming the output and setting its id makes the volume calls act on device 1.
  std::strcpy(m_audio->m_outputName, "B");
  m_audio->m_outputId = 1;
  EXPECT_TRUE(m_audio->SetOutputVolume(0.5f));
  EXPECT_EQ(m_devices->m_volumeDevice, 1);
  // With three devices the mapper sits at index 3, and the volume calls pass it on as
  // kDefaultOutput.
  m_audio->m_outputId = 3;  // the mapper entry
  EXPECT_TRUE(m_audio->GetOutputVolume(level));
  EXPECT_EQ(level, 0.25f);
  EXPECT_EQ(m_devices->m_volumeDevice, kDefaultOutput);
  // An id of -1 also goes to the default output.
  m_audio->m_outputId = -1;
  EXPECT_TRUE(m_audio->SetOutputVolume(0.1f));
  EXPECT_EQ(m_devices->m_volumeDevice, kDefaultOutput);
}

// The loopback pair's names appear in mixed case; the capture test matches the microphone in
// capitals.
TEST(SimulatedCatalogue, ListsTheLoopbackPair) {
  auto audio = std::make_unique<CAudio>(std::make_unique<CSimLoopback>(true));
  int32_t count = 0;
  ASSERT_EQ(audio->ListInputs(count), kAudioOk);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(audio->m_inputNames[0], "Simulated microphone");
  ASSERT_EQ(audio->ListOutputs(), 2);
  EXPECT_STREQ(audio->m_outputNames[0], "Simulated loudspeaker");
  EXPECT_STREQ(audio->m_outputNames[1], "System default output");
}

}  // namespace
