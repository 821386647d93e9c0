// A whole measurement through the session on the simulated pair, whose second
// input carries the played signal: with the reference on that input the
// recording keeps it exactly beside the microphone, with the reference on the
// first input the channels are taken the other way round, and without one
// the measurement records one channel as it always did.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/CMeasurementSession.h"
#include "audio/MeasurementEngine.h"
#include "audio/sim/CSimLoopback.h"
#include "tests/audio/AudioTestSupport.h"

namespace {

// The simulated pair widens a played 16-bit sample to 32 bits.
constexpr int32_t kPlayedToCaptured = 65536;
constexpr int32_t kRecordDivisor = 65536;

class CompleteProbe : public IMeasurementListener {
 public:
  void OnMeasurementComplete() override { m_complete.store(true); }
  std::atomic<bool> m_complete{false};
};

struct Measured {
  std::vector<int16_t> m_recording;
  std::vector<int16_t> m_reference;  // empty: none
  std::vector<int16_t> m_signal;
  int32_t m_points = 0;
};

Measured Measure(int32_t referenceChannel) {
  Measured out;
  auto engine = std::make_unique<MeasurementEngine>(std::make_unique<CSimLoopback>(true));
  auto curve = std::make_unique<ResponseCurve>();
  CompleteProbe probe;
  {
    CMeasurementSession session(*engine, *curve, &probe);
    int32_t inputs = 0;
    EXPECT_TRUE(session.ListInputs(inputs).Ok());
    EXPECT_TRUE(session.ChooseInput(0, inputs).Ok());
    session.ChooseOutput(session.ListOutputs(DeviceCatalogue::kMaxDevices) - 1);
    session.SetReferenceChannel(referenceChannel);
    session.Clear();
    EXPECT_TRUE(session.OpenInput().Ok());
    EXPECT_TRUE(session.StartMeasurement(20.0, 20000.0).Ok());
    EXPECT_TRUE(WaitFor([&] { return probe.m_complete.load(); }, 60000));
    session.StopMeasurement();
    const int32_t length = session.SavedLength();
    out.m_recording.assign(session.Recording(), session.Recording() + length);
    if (session.ReferenceRecording() != nullptr) {
      out.m_reference.assign(session.ReferenceRecording(), session.ReferenceRecording() + length);
    }
    out.m_signal.assign(session.Signal(), session.Signal() + engine->Signal().Length());
    out.m_points = curve->PointCount();
  }
  return out;
}

// Where the signal starts in `channel` as the capture records it played
// (scaled by the player); -1 when it is not there sample for sample.
int64_t FindPlayed(const std::vector<int16_t>& channel, const std::vector<int16_t>& played) {
  std::vector<int16_t> expected(played.size());
  for (size_t i = 0; i < played.size(); ++i) {
    expected[i] = static_cast<int16_t>(
        CaptureStream::ScaleCaptured(SignalPlayer::PlayedSample(played[i]) * kPlayedToCaptured, 1.0) / kRecordDivisor);
  }
  size_t first = 0;
  while (first < expected.size() && expected[first] == 0)
    ++first;
  for (size_t at = first; at < channel.size(); ++at) {
    if (channel[at] != expected[first]) continue;
    const size_t start = at - first;
    const size_t checked = std::min(expected.size(), channel.size() - start);
    bool same = checked > expected.size() / 2;
    for (size_t i = 0; same && i < checked; ++i)
      same = channel[start + i] == expected[i];
    if (same) return static_cast<int64_t>(start);
  }
  return -1;
}

TEST(ReferenceMeasurement, TheChosenInputChannelIsKeptAsTheReference) {
  struct Case {
    int32_t m_referenceChannel;
    bool m_referenceKept;
    bool m_playedInReference;  // else in the recording: the microphone's place
  } const cases[] = {
      {CaptureStream::kNoReference, false, false},
      {2, true, true},
      {1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_referenceChannel);
    const Measured m = Measure(c.m_referenceChannel);
    EXPECT_EQ(m.m_points, ResponseCurve::kMaxPoints);
    ASSERT_EQ(!m.m_reference.empty(), c.m_referenceKept);
    if (!c.m_referenceKept) continue;
    const std::vector<int16_t>& played = c.m_playedInReference ? m.m_reference : m.m_recording;
    const std::vector<int16_t>& heard = c.m_playedInReference ? m.m_recording : m.m_reference;
    EXPECT_GE(FindPlayed(played, m.m_signal), 0) << "the played signal, exactly";
    EXPECT_LT(FindPlayed(heard, m.m_signal), 0) << "the loudspeaker's sound is not the played signal";
  }
}

}  // namespace
