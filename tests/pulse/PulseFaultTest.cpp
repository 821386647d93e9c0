// The sound server dies in the middle of a measurement: capture and playback
// end on their own within their bounded waits, the devices close without a
// hang, and the next open reports the server's absence with its explanation.
// Runs on a private server of its own (with-pulse.sh --new), which it kills.

#include "audio/CAudio.h"
#include "audio/pulse/CPulseDevice.h"
#include "curve/ResponseCurve.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/pulse/PulseTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

int IndexOf(const char (*names)[CAudio::kDeviceNameSize], int count, const char* name) {
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(names[i], name) == 0) {
      return i;
    }
  }
  return -1;
}

TEST(PulseServerKilled, MeasurementEndsCleanlyAndTheNextOpenExplains) {
  REQUIRE_PULSE_SERVER();
  auto device = std::make_unique<CPulseDevice>();
  ASSERT_TRUE(device->Connect()) << device->LastErrorDetail();
  auto audio = std::make_unique<CAudio>(std::move(device));
  ResponseCurve graph;
  audio->SetGraph(&graph);

  int32_t inputs = 0;
  ASSERT_EQ(audio->ListInputs(inputs), kAudioOk);
  audio->m_outputCount = audio->ListOutputs();
  const int input = IndexOf(audio->m_inputNames, inputs, "Monitor of Measurement output");
  const int output = IndexOf(audio->m_outputNames, audio->m_outputCount, "Virtual loudspeaker");
  ASSERT_GE(input, 0);
  ASSERT_GE(output, 0);
  audio->m_inputIndex = input;
  audio->m_outputId = output;

  audio->ResetMeasurement();
  ASSERT_EQ(audio->OpenInput(input), kAudioOk);
  ASSERT_EQ(audio->StartCapture(), kAudioOk);
  ASSERT_GT(audio->BuildTestSignal(20.0, 20000.0), 0);
  ASSERT_EQ(audio->OpenOutput(audio->m_requestedRate.load(), output), kWaveOk);
  audio->m_outputOpen.store(1);
  audio->m_measuring.store(1);
  ASSERT_TRUE(audio->StartPlayback());
  ASSERT_TRUE(WaitFor([&] { return graph.PointCount() >= 10; }, 8000)) << "the measurement never got going";

  ASSERT_TRUE(pulsetest::KillServer());
  const auto killed = Clock::now();

  // The capture thread ends by itself with the server's absence as its error.
  EXPECT_TRUE(WaitFor([&] { return !audio->CaptureThreadExists(); }, 2000));
  EXPECT_EQ(audio->m_captureError.load(), kAudioServiceNotRunning);
  EXPECT_STREQ(audio->ErrorText(audio->m_captureError.load()), "0x88890010 : AUDCLNT_E_SERVICE_NOT_RUNNING\n");
  EXPECT_STRNE(audio->Device()->LastErrorDetail(), "");
  // No more points, and what was recorded stays.
  const int32_t points = graph.PointCount();
  const int32_t recorded = audio->m_recordedCount.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(graph.PointCount(), points);
  EXPECT_GT(recorded, 0);
  EXPECT_EQ(audio->m_recordedCount.load(), recorded);

  // Stopping as the main window does ends every thread and closes the output.
  audio->m_measuring.store(0);
  audio->SchedulePlaybackEnd(20);
  audio->StopCapture();
  audio->CloseInput();
  EXPECT_TRUE(WaitFor([&] { return !audio->PlaybackThreadExists() && audio->m_waveOut.load() == nullptr; }, 3000))
      << "playback thread " << audio->PlaybackThreadExists() << " running "
      << static_cast<int>(audio->m_playStage.Get()) << " output " << (audio->m_waveOut.load() != nullptr) << " open "
      << audio->m_outputOpen.load() << " busy " << audio->m_endCallbackBusy.load() << " closing "
      << audio->m_closingOutput.load();
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - killed).count(), 4.0);

  // Opening again: the code for the user's message, and the server's reason.
  const int32_t code = audio->OpenInput(input);
  EXPECT_EQ(code, kAudioServiceNotRunning);
  EXPECT_STREQ(audio->Device()->LastErrorDetail(), "Connection refused");
  EXPECT_NE(audio->OpenOutput(48000, output), kWaveOk);
}

}  // namespace
