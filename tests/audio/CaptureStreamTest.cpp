// Capture on the simulated microphone: opening against the catalogue, the
// channels, the capture thread, holes, an input gone, and scaling.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "audio/CaptureStream.h"
#include "audio/DeviceCatalogue.h"
#include "audio/sim/CSimLoopback.h"
#include "tests/audio/AudioTestSupport.h"

namespace {

// The simulated pair whose microphone may be renamed after it was listed.
class CRenamedSim : public CSimLoopback {
 public:
  CRenamedSim() : CSimLoopback(true) {}
  std::string m_name = kInputName;
  DeviceError InputName(uint32_t index, char* name, size_t size) override {
    if (index != 0) {
      return DeviceError::NoSuchDevice;
    }
    std::snprintf(name, size, "%s", m_name.c_str());
    return DeviceError::None;
  }
};

class CaptureTest : public ::testing::Test {
 protected:
  std::unique_ptr<CRenamedSim> m_sim = std::make_unique<CRenamedSim>();
  std::unique_ptr<MeasurementCore> m_core = std::make_unique<MeasurementCore>();
  DeviceCatalogue m_catalogue{m_sim.get()};
  CaptureStream m_capture{m_sim.get(), *m_core};

  void List() {
    int32_t count = 0;
    ASSERT_EQ(m_catalogue.ListInputs(count), DeviceError::None);
    ASSERT_EQ(count, 1);
  }
  int32_t Recorded() const { return m_core->ReadProgress().m_recorded; }
};

TEST(CaptureScaling, GainThenLimitThenTruncate) {
  struct Case {
    int32_t sample;
    double gain;
    int32_t scaled;
  } const cases[] = {
      {2147483647, 1.0, 2147483647},
      {-1000, 1.0, -1330},
      {-2147483647 - 1, 1.0, -2147483647},
      {1000, 2.0, 2660},
      {100, 0.5, 66},
      {-100, 0.5, -66},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CaptureStream::ScaleCaptured(c.sample, c.gain), c.scaled) << c.sample << " x " << c.gain;
  }
}

TEST_F(CaptureTest, OpenNeedsTheListedInput) {
  EXPECT_EQ(m_capture.Open(m_catalogue, 0), DeviceError::NoSuchDevice);  // nothing listed yet
  List();
  m_sim->m_name = "Another microphone";  // the listed one is gone
  EXPECT_EQ(m_capture.Open(m_catalogue, 0), DeviceError::DeviceGone);
  EXPECT_FALSE(m_capture.Initialised());
  m_sim->m_name = "SIMULATED MICROPHONE";                        // case does not matter
  EXPECT_EQ(m_capture.Open(m_catalogue, 0), DeviceError::None);  // the refused open left nothing behind
  EXPECT_EQ(m_capture.Open(m_catalogue, 1), DeviceError::NoSuchDevice);
}

TEST_F(CaptureTest, OpensWithTheChannelsAskedFor) {
  List();
  ASSERT_EQ(m_capture.Open(m_catalogue, 0), DeviceError::None);
  EXPECT_TRUE(m_capture.Initialised());
  EXPECT_EQ(m_capture.Rate(), 48000);
  EXPECT_EQ(m_capture.Channels(), CaptureStream::kMeasurementChannels);
  ASSERT_EQ(m_capture.Open(m_catalogue, 0, 1), DeviceError::None);
  EXPECT_EQ(m_capture.Channels(), 1u);
  EXPECT_EQ(m_capture.Open(m_catalogue, 0, 3), DeviceError::FormatRefused);
  EXPECT_FALSE(m_capture.Initialised());
}

// One channel counts as both, so a mono input records what a stereo input
// with the same sound on both channels records.
TEST_F(CaptureTest, OneChannelFeedsBothSidesOfTheCore) {
  List();
  ASSERT_EQ(m_capture.Open(m_catalogue, 0, 1), DeviceError::None);
  ASSERT_EQ(m_capture.Start(), DeviceError::None);
  ASSERT_TRUE(WaitFor([&] { return Recorded() > 4800; }, 5000));
  m_capture.Stop();
  EXPECT_GT(m_core->PeakLeft(), 0);
  EXPECT_EQ(m_core->PeakLeft(), m_core->PeakRight());
}

// An input unplugged while it records ends the capture thread, which says
// why once; opening it again says it is gone until it is back.
TEST_F(CaptureTest, UnpluggedInputEndsTheCaptureAndStaysGone) {
  DeviceLossProbe loss;
  m_capture.SetDeviceLostHandler(&loss, DeviceLossProbe::Handle);
  List();
  ASSERT_EQ(m_capture.Open(m_catalogue, 0), DeviceError::None);
  ASSERT_EQ(m_capture.Start(), DeviceError::None);
  ASSERT_TRUE(WaitFor([&] { return Recorded() > 0; }, 5000));
  m_sim->UnplugInput(true);
  ASSERT_TRUE(WaitFor([&] { return !m_capture.ThreadAlive(); }, 2000));
  EXPECT_EQ(loss.m_calls.load(), 1);
  EXPECT_EQ(loss.m_error.load(), DeviceError::DeviceGone);
  EXPECT_EQ(m_capture.LastError(), DeviceError::DeviceGone);
  m_capture.Close();
  EXPECT_EQ(m_capture.Open(m_catalogue, 0), DeviceError::NoSuchDevice);
  m_sim->UnplugInput(false);
  EXPECT_EQ(m_capture.Open(m_catalogue, 0), DeviceError::None);
  m_capture.Close();
}

TEST_F(CaptureTest, ThreadFeedsFramesAndHolesAsZeros) {
  List();
  ASSERT_EQ(m_capture.Open(m_catalogue, 0), DeviceError::None);
  ASSERT_EQ(m_capture.Start(), DeviceError::None);
  EXPECT_TRUE(m_capture.ThreadAlive());
  // The microphone hears the loudspeaker's noise.
  ASSERT_TRUE(WaitFor([&] { return Recorded() > 48000; }, 5000));
  EXPECT_GT(m_core->PeakLeft(), 0);

  m_sim->SetInputMuted(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // packets in flight
  m_core->ClearPeaks();
  const int32_t from = Recorded();
  ASSERT_TRUE(WaitFor([&] { return Recorded() > from + 48000; }, 5000));
  EXPECT_EQ(m_core->PeakLeft(), 0);
  EXPECT_EQ(m_core->PeakRight(), 0);

  const auto start = std::chrono::steady_clock::now();
  m_capture.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_FALSE(m_capture.ThreadAlive());
  EXPECT_EQ(m_capture.LastError(), DeviceError::None);
  // Everything was released: the input opens again.
  EXPECT_EQ(m_capture.Open(m_catalogue, 0), DeviceError::None);
  m_capture.Close();
}

TEST_F(CaptureTest, StartWithoutOpenInputFails) {
  EXPECT_EQ(m_capture.Start(), DeviceError::NotOpen);
  EXPECT_FALSE(m_capture.ThreadAlive());
}

}  // namespace
