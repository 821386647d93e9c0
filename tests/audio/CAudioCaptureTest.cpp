// Capture on the simulated microphone: opening against the catalogue, the
// format, the capture thread, silent packets, scaling, and the error texts.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/sim/CSimLoopback.h"
#include "tests/audio/AudioTestSupport.h"

namespace {

// m_sim is declared first so it exists when m_audio takes ownership of it; the raw pointer stays
// valid for as long as m_audio lives.
class CaptureTest : public ::testing::Test {
 protected:
  CSimLoopback* m_sim = new CSimLoopback(true);
  std::unique_ptr<CAudio> m_audio = std::make_unique<CAudio>(std::unique_ptr<CAudioDevice>(m_sim));

  // Opening needs the catalogue filled first; the simulated pair offers exactly one input.
  void List() {
    int32_t count = 0;
    ASSERT_EQ(m_audio->ListInputs(count), kAudioOk);
    ASSERT_EQ(count, 1);
  }
};

TEST(ErrorText, FormatsCodeAndName) {
  auto audio = std::make_unique<CAudio>(nullptr);
  // Codes print as 0x and upper-case hex; an unknown code reports UNKNOWN ERROR, and the last text
  // also stays in m_errorText.
  EXPECT_STREQ(audio->ErrorText(0), "0x0 : NO PB!\n");
  EXPECT_STREQ(audio->ErrorText(static_cast<int32_t>(0x8889000Du)), "0x8889000D : UNKNOWN ERROR\n");
  EXPECT_STREQ(audio->ErrorText(kAudioUnsupportedFormat), "0x88890008 : AUDCLNT_E_UNSUPPORTED_FORMAT\n");
  EXPECT_STREQ(audio->ErrorText(static_cast<int32_t>(0x88890020u)), "0x88890020 : AUDCLNT_E_INVALID_DEVICE_PERIOD\n");
  EXPECT_STREQ(audio->m_errorText, "0x88890020 : AUDCLNT_E_INVALID_DEVICE_PERIOD\n");
}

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
  // Traced through the cases: -1000 at gain 1 gives -1330, 1000 x 2 gives 2660, and 100 x 0.5
  // gives 66.5, truncated toward zero to 66 (and to -66 for -100); full scale stays full scale,
  // and the most negative value is limited to -2147483647.
  for (const Case& c : cases) {
    EXPECT_EQ(CAudio::ScaleCaptured(c.sample, c.gain), c.scaled) << c.sample << " x " << c.gain;
  }
}

TEST_F(CaptureTest, OpenNeedsTheListedEndpoint) {
  EXPECT_EQ(m_audio->OpenInput(0), kAudioUnexpected);  // nothing listed yet
  List();
  // Open compares the listed name with the endpoint's own name, so a changed name is refused and
  // nothing is opened.
  std::strcpy(m_audio->m_inputNames[0], "Another microphone");
  EXPECT_EQ(m_audio->OpenInput(0), kAudioUnexpected);
  EXPECT_EQ(m_audio->m_inputDevice.load(), nullptr);
  std::strcpy(m_audio->m_inputNames[0], "SIMULATED MICROPHONE");  // case does not matter
  EXPECT_EQ(m_audio->OpenInput(0), kAudioOk);                     // the refused open left nothing behind
  // Only index 0 was listed.
  EXPECT_EQ(m_audio->OpenInput(1), kAudioInvalidArg);
}

TEST_F(CaptureTest, FloatMixFormatIsOpenedAs32BitPcmStereo) {
  List();
  ASSERT_EQ(m_audio->OpenInput(0), kAudioOk);
  // The mix format is float, yet it is opened as 32-bit PCM: 2 channels x 4 bytes gives a block of
  // 8, and 48000 x 8 = 384000 bytes a second.
  const CAudioFormat& format = m_audio->m_mixFormat;
  EXPECT_EQ(format.m_tag, kFormatPcm);
  EXPECT_EQ(format.m_bits, 32);
  EXPECT_EQ(format.m_channels, 2);
  EXPECT_EQ(format.m_rate, 48000u);
  EXPECT_EQ(format.m_blockAlign, 8);
  EXPECT_EQ(format.m_bytesPerSecond, 384000u);
  EXPECT_EQ(m_audio->m_requestedRate.load(), 48000);
}

TEST_F(CaptureTest, ThreadFeedsFramesAndSilentPacketsAsZeros) {
  List();
  ASSERT_EQ(m_audio->OpenInput(0), kAudioOk);
  ASSERT_EQ(m_audio->StartCapture(), kAudioOk);
  EXPECT_TRUE(m_audio->CaptureThreadExists());
  // The microphone hears the loudspeaker's noise.
  ASSERT_TRUE(WaitFor([&] { return m_audio->m_recordedCount.load() > 48000; }, 5000));
  EXPECT_GT(m_audio->m_peakLeft.load(), 0);

  m_sim->SetInputMuted(true);
  // Lets packets captured before the mute arrive before the peaks are reset.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // packets in flight
  m_audio->m_peakLeft.store(0);
  m_audio->m_peakRight.store(0);
  const int32_t from = m_audio->m_recordedCount.load();
  ASSERT_TRUE(WaitFor([&] { return m_audio->m_recordedCount.load() > from + 48000; }, 5000));
  EXPECT_EQ(m_audio->m_peakLeft.load(), 0);
  EXPECT_EQ(m_audio->m_peakRight.load(), 0);

  const auto start = std::chrono::steady_clock::now();
  m_audio->StopCapture();
  // Stopping must end the capture thread within 1.5 seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_FALSE(m_audio->CaptureThreadExists());
  EXPECT_EQ(m_audio->m_captureError.load(), kAudioOk);
  // Everything was released: the endpoint opens again.
  EXPECT_EQ(m_audio->OpenInput(0), kAudioOk);
  m_audio->CloseInput();
}

TEST_F(CaptureTest, StartWithoutOpenInputFails) {
  EXPECT_EQ(m_audio->StartCapture(), kAudioNotInitialized);
  EXPECT_FALSE(m_audio->CaptureThreadExists());
}

}  // namespace
