// A measurement saved as a recording comes back through the load checks and the
// replay with its metadata and its curve.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/CReplaySession.h"
#include "audio/MeasurementCore.h"
#include "cli/phonometrica/CMeasureSession.h"
#include "tests/wave/WavFixture.h"
#include "wave/CRecordingFile.h"

namespace {

constexpr double kFMin = 31.5;
constexpr double kFMax = 16000.0;

// A live block level as the replay of its recording gives it: the peak P is
// recorded as trunc(P / 65536) and replayed times 65535.
double AsRecorded(double liveDb) {
  const auto peak = std::llround(std::pow(10.0, liveDb / 20.0) * 2147483648.0);
  return MeasurementCore::BlockLevelDb(static_cast<int32_t>(peak / 65536 * 65535));
}

std::vector<double> Points(const ResponseCurve& graph) {
  std::vector<double> points;
  for (int32_t k = 0; k < graph.PointCount(); ++k)
    points.push_back(graph.RawPoint(k));
  return points;
}

std::vector<double> Replay(const std::string& path) {
  CWave wave;
  CRecordingFile::CLoaded loaded = CRecordingFile::Load(path.c_str(), wave);
  EXPECT_EQ(loaded.result, CRecordingFile::ELoad::Accepted) << loaded.message;
  CReplaySession replay;
  EXPECT_TRUE(replay.Run(std::move(loaded.samples.samples), loaded.samples.count)) << replay.Error();
  return Points(replay.Graph());
}

TEST(ReplayRoundTrip, SavedMeasurementReplaysToItsCurve) {
  CMeasureSession::CSettings settings;
  settings.m_fMin = kFMin;
  settings.m_fMax = kFMax;
  settings.m_fast = true;
  CMeasureSession live(settings);
  ASSERT_TRUE(live.Run()) << live.Error();
  ASSERT_TRUE(live.Simulated());
  const std::vector<double> measured = Points(live.Graph());
  ASSERT_EQ(measured.size(), 1001u);

  const std::string path = (wavfix::ScratchDir() / "Living room.wav").string();
  auto writer = std::make_unique<CWave>();
  std::string message;
  ASSERT_EQ(CRecordingFile::Save(*writer, path.c_str(), live.Graph().MeasurementEnded(), live.Session().Recording(),
                                 live.Session().SavedLength(), kFMin, kFMax, "Mic 7", message),
            CRecordingFile::ESave::Saved)
      << message;

  CWave wave;
  const CRecordingFile::CLoaded loaded = CRecordingFile::Load(path.c_str(), wave);
  ASSERT_EQ(loaded.result, CRecordingFile::ELoad::Accepted) << loaded.message;
  EXPECT_EQ(loaded.fMin, kFMin);
  EXPECT_EQ(loaded.fMax, kFMax);
  EXPECT_EQ(loaded.microphone, "Mic 7");
  EXPECT_STREQ(wave.m_title, "31.50-16000.00 Hz");
  EXPECT_STREQ(wave.m_artist, "Phonometrica");
  EXPECT_STREQ(wave.m_album, "Living room");
  EXPECT_STREQ(wave.m_comment, "Mic 7");
  EXPECT_GE(wave.m_year, 2024);

  // The replay analyses the very blocks the live measurement did, so each of
  // its points is the live one as the 16-bit recording holds it.
  const std::vector<double> replayed = Replay(path);
  ASSERT_EQ(replayed.size(), 1001u);
  for (size_t k = 0; k < replayed.size(); ++k)
    EXPECT_EQ(replayed[k], AsRecorded(measured[k])) << "point " << k << ": live " << measured[k];
  // The file holds the recording exactly: a second replay gives the same bits.
  EXPECT_EQ(Replay(path), replayed);
}

}  // namespace
