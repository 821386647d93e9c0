// What the user reads when a device step fails: each error in its plain
// words, each step in its sentence, the lost device named with the time it
// went, and the sound server's own message passed on.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "audio/CDeviceResult.h"
#include "audio/CMeasurementSession.h"
#include "audio/MeasurementEngine.h"
#include "audio/sim/CSimLoopback.h"
#include "curve/ResponseCurve.h"
#include "tests/audio/AudioTestSupport.h"

namespace {

// One case for every DeviceError: its text, and the round trip through a result's integer code and
// back, which is how an error crosses between threads.
TEST(DeviceErrorText, EachErrorHasItsOwnPlainWords) {
  const struct {
    DeviceError m_error;
    const char* m_text;
  } cases[] = {
      {DeviceError::None, "no error"},
      {DeviceError::ServerUnreachable, "no sound server is running or it cannot be reached"},
      {DeviceError::ServerStopped, "the sound server stopped"},
      {DeviceError::DeviceGone, "the device is gone"},
      {DeviceError::NoSuchDevice, "there is no such device"},
      {DeviceError::DeviceBusy, "the device is in use by another program"},
      {DeviceError::FormatRefused, "the device does not take 48000 Hz samples"},
      {DeviceError::NotOpen, "the device is not open"},
      {DeviceError::ListChanged, "the device list has changed; list the devices again"},
      {DeviceError::NoThread, "the system could not start one more thread"},
      {DeviceError::Failed, "the sound server refused"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(CDeviceResult::ErrorText(c.m_error), c.m_text) << static_cast<int>(c.m_error);
    // Handed over between threads as a number and back.
    EXPECT_EQ(CDeviceResult::ErrorOfCode(CDeviceResult::Failure(EDeviceStep::Capture, c.m_error).Code()), c.m_error);
  }
  // A code of -5 is read back as Failed.
  EXPECT_EQ(CDeviceResult::ErrorOfCode(-5), DeviceError::Failed);
}

// Each case gives the step, the error, the device name, the sound server's message and the time
// cut, where -1 means none. The server message follows the error's words in parentheses, the time
// is printed to one decimal (6.24 reads 6.2, 0.04 reads 0.0), and NoSuchDevice or DeviceGone while
// opening or starting reads as the device being gone.
TEST(DeviceResultText, EachStepSaysWhatFailedAndWhy) {
  const struct {
    EDeviceStep m_step;
    DeviceError m_error;
    const char* m_device;
    const char* m_server;
    double m_cutAt;
    const char* m_text;
  } cases[] = {
      {EDeviceStep::ListInputs, DeviceError::ServerUnreachable, "", "Connection refused", -1.0,
       "No input device could be listed: no sound server is running or it cannot be reached (Connection refused)."},
      {EDeviceStep::ChooseInput, DeviceError::None, "USB microphone", "", -1.0,
       "The input device USB microphone is not one of the listed ones."},
      {EDeviceStep::OpenInput, DeviceError::DeviceBusy, "USB microphone", "Device or resource busy", -1.0,
       "The input device USB microphone could not be opened: the device is in use by another program (Device or "
       "resource busy)."},
      {EDeviceStep::OpenInput, DeviceError::DeviceGone, "USB microphone", "", -1.0,
       "The input device USB microphone is gone: it was unplugged or removed from the sound server."},
      {EDeviceStep::StartCapture, DeviceError::NoSuchDevice, "USB microphone", "No such entity", -1.0,
       "The input device USB microphone is gone: it was unplugged or removed from the sound server."},
      {EDeviceStep::StartCapture, DeviceError::Failed, "USB microphone", "Bad state", -1.0,
       "The input device USB microphone could not be started: the sound server refused (Bad state)."},
      {EDeviceStep::BuildSignal, DeviceError::None, "", "", -1.0,
       "There is no measurement signal for this frequency range."},
      {EDeviceStep::OpenOutput, DeviceError::FormatRefused, "HDMI", "Not supported", -1.0,
       "The output device HDMI could not be opened: the device does not take 48000 Hz samples (Not supported)."},
      {EDeviceStep::OpenOutput, DeviceError::NoSuchDevice, "HDMI", "No such entity", -1.0,
       "The output device HDMI is gone: it was unplugged or removed from the sound server."},
      {EDeviceStep::StartPlayback, DeviceError::NoThread, "HDMI", "", -1.0,
       "The measurement signal could not be played on the output device HDMI."},
      {EDeviceStep::Capture, DeviceError::ServerStopped, "Monitor", "Connection terminated", 6.24,
       "The sound server stopped (Connection terminated): the measurement was cut at 6.2 s."},
      {EDeviceStep::Playback, DeviceError::ServerStopped, "Virtual loudspeaker", "Connection terminated", 6.24,
       "The sound server stopped (Connection terminated): the measurement was cut at 6.2 s."},
      {EDeviceStep::Capture, DeviceError::ServerStopped, "Monitor", "Connection terminated", -1.0,
       "The sound server stopped (Connection terminated)."},
      {EDeviceStep::Playback, DeviceError::DeviceGone, "Virtual loudspeaker", "Entity killed", 8.2,
       "The output device Virtual loudspeaker went away at 8.2 s."},
      {EDeviceStep::Capture, DeviceError::DeviceGone, "USB microphone", "Entity killed", 0.04,
       "The input device USB microphone went away at 0.0 s."},
      {EDeviceStep::Capture, DeviceError::Failed, "USB microphone", "Input/Output error", 3.0,
       "The input device USB microphone stopped at 3.0 s: the sound server refused (Input/Output error)."},
  };
  for (const auto& c : cases) {
    CDeviceResult result = CDeviceResult::Failure(c.m_step, c.m_error);
    // The setters chain; an empty server message or a negative time leaves its part out of the
    // text.
    result.Naming(c.m_device).Explained(c.m_server).CutAt(c.m_cutAt);
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.Text(), c.m_text);
  }
  EXPECT_TRUE(CDeviceResult::Success().Ok());
}

// A front end's listener: what the engine's threads reported, as the
// window and the command line keep it (the code, turned back into words).
class LossListener : public IMeasurementListener {
 public:
  // Atomic because OnDeviceLost is called on the engine's threads while the test thread polls
  // these fields.
  std::atomic<int32_t> m_code{0};
  std::atomic<int32_t> m_calls{0};
  // Only the code is kept; the test turns it back into words with InputFailure, so the text is
  // checked after the same round trip a front end makes.
  void OnDeviceLost(const CDeviceResult& result) override {
    m_code.store(result.Code());
    m_calls.fetch_add(1);
  }
};

class SessionLossTest : public ::testing::Test {
 protected:
  // Raw pointer kept for unplugging devices; the engine owns the simulated pair once it is moved
  // in below.
  CSimLoopback* m_sim = nullptr;
  std::unique_ptr<MeasurementEngine> m_engine;
  ResponseCurve m_curve;
  LossListener m_listener;
  std::unique_ptr<CMeasurementSession> m_session;

  void SetUp() override {
    auto sim = std::make_unique<CSimLoopback>(false);
    m_sim = sim.get();
    m_engine = std::make_unique<MeasurementEngine>(std::move(sim));
    m_session = std::make_unique<CMeasurementSession>(*m_engine, m_curve, &m_listener);
    int32_t inputs = 0;
    ASSERT_TRUE(m_session->ListInputs(inputs).Ok());
    ASSERT_TRUE(m_session->ChooseInput(0, inputs).Ok());
    // ListOutputs counts the default entry last, so count - 2 is the last real device, the
    // simulated loudspeaker, the pair's only output.
    m_session->ChooseOutput(m_session->ListOutputs(DeviceCatalogue::kMaxDevices) - 2);  // the loudspeaker itself
  }
  void TearDown() override {
    // The measurement is stopped before the session is destroyed.
    m_session->StopMeasurement();
    m_session.reset();
  }
  // Starts a measurement and lets it run for `ms`.
  void Measure(int32_t ms) {
    // Clear, open the input, start a 20 Hz to 20 kHz measurement, then sleep so the sweep is under
    // way before a device is unplugged.
    m_session->Clear();
    ASSERT_TRUE(m_session->OpenInput().Ok());
    ASSERT_TRUE(m_session->StartMeasurement(20.0, 20000.0).Ok());
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

// The output unplugged in the middle of a sweep: the user reads which output
// went away and when, not a dropout.
TEST_F(SessionLossTest, AnOutputUnpluggedMidSweepIsNamed) {
  Measure(300);
  m_sim->UnplugOutput(true);
  ASSERT_TRUE(WaitFor([&] { return m_listener.m_calls.load() > 0; }, 3000));
  const std::string text = m_session->InputFailure(m_listener.m_code.load()).Text();
  // rfind at position 0 checks only the prefix, since the time the output went away differs from
  // run to run; the next check makes sure the sentence still ends with a full stop.
  EXPECT_EQ(text.rfind("The output device Simulated loudspeaker went away at ", 0), 0u) << text;
  EXPECT_EQ(text.back(), '.') << text;
  // Exactly one report: the output's loss was reported once and the input kept running without a
  // report of its own.
  EXPECT_EQ(m_listener.m_calls.load(), 1) << "the input went on";
}

// The input unplugged: named the same way; starting again says it is gone.
TEST_F(SessionLossTest, AnInputUnpluggedMidSweepIsNamedAndGoneAtTheNextStart) {
  Measure(300);
  m_sim->UnplugInput(true);
  ASSERT_TRUE(WaitFor([&] { return m_listener.m_calls.load() > 0; }, 3000));
  const std::string text = m_session->InputFailure(m_listener.m_code.load()).Text();
  EXPECT_EQ(text.rfind("The input device Simulated microphone went away at ", 0), 0u) << text;
  // After the loss, stopping, clearing and opening the input again fails with the "is gone" text
  // while the simulated input stays unplugged.
  m_session->StopMeasurement();
  m_session->Clear();
  const CDeviceResult again = m_session->OpenInput();
  EXPECT_EQ(again.Text(),
            "The input device Simulated microphone is gone: it was unplugged or removed from the sound "
            "server.");
}

}  // namespace
