// A measurement saved as a recording comes back through the load checks and the
// replay with its metadata and its curve.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/phonometrica/CMeasureSession.h"
#include "tests/wave/WavFixture.h"
#include "wave/CRecordingFile.h"
#include "wave/CReplaySession.h"

namespace {

constexpr double kFMin = 31.5;
constexpr double kFMax = 16000.0;
// The first blocks straddle the start of the sweep; their peak depends on where
// the replay's own chord detection lands, a few samples from the live one.
constexpr int32_t kSweepStartPoints = 3;

std::vector<double> Points(const CGraphical& graph)
{
    std::vector<double> points;
    for (int32_t k = 0; k < graph.PointCount(); ++k)
        points.push_back(graph.RawPoint(k));
    return points;
}

std::vector<double> Replay(const std::string& path)
{
    CWave wave;
    CRecordingFile::CLoaded loaded = CRecordingFile::Load(path.c_str(), wave);
    EXPECT_EQ(loaded.result, CRecordingFile::ELoad::Accepted) << loaded.message;
    CReplaySession replay;
    EXPECT_TRUE(replay.Run(std::move(loaded.samples))) << replay.Error();
    return Points(replay.Graph());
}

TEST(ReplayRoundTrip, SavedMeasurementReplaysToItsCurve)
{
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
    ASSERT_EQ(CRecordingFile::Save(*writer, path.c_str(), live.Graph().m_measurementEnded.load() != 0,
                                   live.Audio().m_recording, live.Audio().m_savedLength.load(), kFMin, kFMax,
                                   "Mic 7", message),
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

    const std::vector<double> replayed = Replay(path);
    ASSERT_EQ(replayed.size(), 1001u);
    for (size_t k = kSweepStartPoints; k < replayed.size(); ++k) {
        const double f = kFMin * std::pow(kFMax / kFMin, double(k) / 1000.0);
        // 16-bit samples and the replay's own detection move low notes a little more.
        EXPECT_NEAR(replayed[k], measured[k], f < 100.0 ? 0.5 : 0.1) << "point " << k << " at " << f << " Hz";
    }
    // The file holds the recording exactly: a second replay gives the same bits.
    EXPECT_EQ(Replay(path), replayed);
}

} // namespace
