// The device catalogue over a scripted device list: ordering, long names,
// the default entry, the limits, and the volume's target.
// The simulated pair has one short-named device of each kind, so lists long
// enough to show the rules come from this stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/DeviceCatalogue.h"
#include "audio/sim/CSimLoopback.h"

namespace {

// A scripted device whose input and output names each test sets directly. Only listing and volume
// do anything: every playback and capture call refuses, so a catalogue test that tried to open a
// stream would fail.
class CListedDevices : public CAudioDevice {
 public:
  std::vector<std::string> m_inputs;
  std::vector<std::string> m_outputs;
  // Starts at 99, a device no test lists, so reading 1 or kDefaultOutput afterwards shows that a
  // volume call reached the device with that index.
  int32_t m_volumeDevice = 99;

  DeviceError InputCount(uint32_t& count) override {
    count = static_cast<uint32_t>(m_inputs.size());
    return DeviceError::None;
  }
  // at() throws for an index past the list, so the catalogue must stay within the count InputCount
  // gave; snprintf cuts the name to the caller's buffer.
  DeviceError InputName(uint32_t index, char* name, size_t size) override {
    std::snprintf(name, size, "%s", m_inputs.at(index).c_str());
    return DeviceError::None;
  }
  int32_t OutputCount() override { return static_cast<int32_t>(m_outputs.size()); }
  DeviceError OutputName(int32_t device, char* name, size_t size) override {
    std::snprintf(name, size, "%s", m_outputs.at(device).c_str());
    return DeviceError::None;
  }
  DeviceError SetVolume(int32_t device, float) override {
    m_volumeDevice = device;
    return DeviceError::None;
  }
  // Always reports 0.25 and records which device was asked, so a test can check both the level
  // handed back and the target.
  DeviceError GetVolume(int32_t device, float& level) override {
    m_volumeDevice = device;
    level = 0.25f;
    return DeviceError::None;
  }
  DeviceError OpenPlayback(int32_t, uint32_t) override { return DeviceError::ServerUnreachable; }
  DeviceError AwaitPlaybackRoom(uint32_t&, uint32_t, int32_t) override { return DeviceError::NotOpen; }
  DeviceError WritePlayback(const int16_t*, uint32_t) override { return DeviceError::NotOpen; }
  DeviceError DropPlayback() override { return DeviceError::NotOpen; }
  void ClosePlayback() override {}
  DeviceError OpenCapture(uint32_t, uint32_t, uint32_t) override { return DeviceError::ServerUnreachable; }
  DeviceError StartCapture() override { return DeviceError::NotOpen; }
  DeviceError StopCapture() override { return DeviceError::NotOpen; }
  DeviceError ReadCapture(const int32_t*&, uint32_t&, int32_t) override { return DeviceError::NotOpen; }
  void CloseCapture() override {}
};

class CatalogueTest : public ::testing::Test {
 protected:
  std::unique_ptr<CListedDevices> m_devices = std::make_unique<CListedDevices>();
  DeviceCatalogue m_catalogue{m_devices.get()};
};

// Outputs keep their names whole, as long as a list entry holds, in the
// server's order, and the list ends with the default entry.
TEST_F(CatalogueTest, OutputsKeepTheirNamesAndEndWithTheDefault) {
  // kNameSize - 1 characters is the most an entry holds beside its terminator; the third name adds
  // "cut here" past that, so the catalogue must cut it back to exactly `longest`.
  const std::string longest(DeviceCatalogue::kNameSize - 1, 'x');
  m_devices->m_outputs = {"Speakers (High Definition Audio Device)", "USB Headset", longest + "cut here"};
  // Three devices plus the default entry the catalogue appends: 3 + 1 = 4.
  ASSERT_EQ(m_catalogue.ListOutputs(), 4);
  EXPECT_STREQ(m_catalogue.OutputNameAt(0), "Speakers (High Definition Audio Device)");
  EXPECT_STREQ(m_catalogue.OutputNameAt(1), "USB Headset");
  EXPECT_EQ(m_catalogue.OutputNameAt(2), longest);
  EXPECT_STREQ(m_catalogue.OutputNameAt(3), "System default output");
}

TEST_F(CatalogueTest, AtMost31OutputsAndOnlyTheDefaultWithoutDevices) {
  EXPECT_EQ(m_catalogue.ListOutputs(), 1);
  EXPECT_STREQ(m_catalogue.OutputNameAt(0), "System default output");
  for (int i = 0; i < 40; ++i) {
    m_devices->m_outputs.push_back("Output " + std::to_string(i));
  }
  // Of the 40 outputs only Output 0 to Output 30 are kept, 31 devices, and the default entry makes
  // index 31 and a count of 32.
  ASSERT_EQ(m_catalogue.ListOutputs(), 32);
  EXPECT_STREQ(m_catalogue.OutputNameAt(30), "Output 30");
  EXPECT_STREQ(m_catalogue.OutputNameAt(31), "System default output");
}

TEST_F(CatalogueTest, InputListEndsAtTheFirstNamelessEndpoint) {
  // Starts at -1, so the check below that it reads 2 shows ListInputs wrote it.
  int32_t count = -1;
  EXPECT_EQ(m_catalogue.ListInputs(count), DeviceError::NoSuchDevice);  // none at all
  // The empty third name ends the list: only the first two count, and "After the gap" is never
  // listed even though the device reports four.
  m_devices->m_inputs = {"Microphone (USB Audio)", "Line In", "", "After the gap"};
  ASSERT_EQ(m_catalogue.ListInputs(count), DeviceError::None);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(m_catalogue.InputNameAt(1), "Line In");
  EXPECT_STREQ(m_catalogue.InputNameAt(2), "");
}

TEST_F(CatalogueTest, VolumeActsOnTheChosenOutputOrTheDefault) {
  m_devices->m_outputs = {"A", "B", "C"};
  ASSERT_EQ(m_catalogue.ListOutputs(), 4);
  // Starts at 5.0 so the -1.0 check shows GetOutputVolume wrote its value for no chosen output.
  float level = 5.0f;
  EXPECT_FALSE(m_catalogue.GetOutputVolume(level));  // no output chosen
  EXPECT_EQ(level, -1.0f);
  EXPECT_FALSE(m_catalogue.SetOutputVolume(0.5f));

  m_catalogue.ChooseOutput(1);
  EXPECT_STREQ(m_catalogue.OutputName(), "B");
  EXPECT_TRUE(m_catalogue.SetOutputVolume(0.5f));
  EXPECT_EQ(m_devices->m_volumeDevice, 1);
  // Index 3 is the appended default entry, so the volume goes to kDefaultOutput rather than to a
  // device numbered 3.
  m_catalogue.ChooseOutput(3);  // the default entry
  EXPECT_STREQ(m_catalogue.OutputName(), "System default output");
  EXPECT_TRUE(m_catalogue.GetOutputVolume(level));
  EXPECT_EQ(level, 0.25f);
  EXPECT_EQ(m_devices->m_volumeDevice, kDefaultOutput);
  // -1 also targets the default output.
  m_catalogue.ChooseOutput(-1);
  EXPECT_TRUE(m_catalogue.SetOutputVolume(0.1f));
  EXPECT_EQ(m_devices->m_volumeDevice, kDefaultOutput);
  // A stored name that is not listed yet plays on the default output.
  m_catalogue.PresetOutput("C");
  EXPECT_TRUE(m_catalogue.SetOutputVolume(0.2f));
  EXPECT_EQ(m_devices->m_volumeDevice, kDefaultOutput);
}

TEST(SimulatedCatalogue, ListsTheLoopbackPair) {
  // The loopback pair lists one input and one output, so the output list is the loudspeaker
  // followed by the default entry.
  CSimLoopback sim(true);
  DeviceCatalogue catalogue(&sim);
  int32_t count = 0;
  ASSERT_EQ(catalogue.ListInputs(count), DeviceError::None);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(catalogue.InputNameAt(0), "Simulated microphone");
  ASSERT_EQ(catalogue.ListOutputs(), 2);
  EXPECT_STREQ(catalogue.OutputNameAt(0), "Simulated loudspeaker");
  EXPECT_STREQ(catalogue.OutputNameAt(1), "System default output");
  // OutputNameAlias turns this name into the default entry's name and passes any other name
  // through unchanged.
  EXPECT_STREQ(DeviceCatalogue::OutputNameAlias("windows audio mapper"), "System default output");
  EXPECT_STREQ(DeviceCatalogue::OutputNameAlias("USB Headset"), "USB Headset");
}

}  // namespace
