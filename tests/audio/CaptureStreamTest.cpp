// Capture on the simulated microphone: opening against the catalogue, the
// format, the capture thread, silent packets and scaling.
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
  int32_t CaptureEndpointName(uint32_t index, char* name, size_t size) override {
    if (index != 0) {
      return kAudioInvalidArg;
    }
    std::snprintf(name, size, "%s", m_name.c_str());
    return kAudioOk;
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
    ASSERT_EQ(m_catalogue.ListInputs(count), kAudioOk);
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

TEST_F(CaptureTest, OpenNeedsTheListedEndpoint) {
  EXPECT_EQ(m_capture.Open(m_catalogue, 0), kAudioUnexpected);  // nothing listed yet
  List();
  m_sim->m_name = "Another microphone";  // not the one listed any more
  EXPECT_EQ(m_capture.Open(m_catalogue, 0), kAudioUnexpected);
  EXPECT_FALSE(m_capture.Initialised());
  m_sim->m_name = "SIMULATED MICROPHONE";               // case does not matter
  EXPECT_EQ(m_capture.Open(m_catalogue, 0), kAudioOk);  // the refused open left nothing behind
  EXPECT_EQ(m_capture.Open(m_catalogue, 1), kAudioInvalidArg);
}

// The simulated microphone offers 32-bit float and initialises 32-bit integer
// stereo at 48000 Hz only: the open converts the format.
TEST_F(CaptureTest, FloatMixFormatIsOpenedAs32BitPcmStereo) {
  List();
  ASSERT_EQ(m_capture.Open(m_catalogue, 0), kAudioOk);
  EXPECT_TRUE(m_capture.Initialised());
  EXPECT_EQ(m_capture.Rate(), 48000);
}

TEST_F(CaptureTest, ThreadFeedsFramesAndSilentPacketsAsZeros) {
  List();
  ASSERT_EQ(m_capture.Open(m_catalogue, 0), kAudioOk);
  ASSERT_EQ(m_capture.Start(), kAudioOk);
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
  EXPECT_EQ(m_capture.LastError(), kAudioOk);
  // Everything was released: the endpoint opens again.
  EXPECT_EQ(m_capture.Open(m_catalogue, 0), kAudioOk);
  m_capture.Close();
}

TEST_F(CaptureTest, StartWithoutOpenInputFails) {
  EXPECT_EQ(m_capture.Start(), kAudioNotInitialized);
  EXPECT_FALSE(m_capture.ThreadAlive());
}

}  // namespace
