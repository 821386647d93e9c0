// Dropout and clipping counts of a measurement, fed frame by frame as the
// capture thread does, and the warnings made of them.
#include <gtest/gtest.h>

#include "audio/CHealthWarnings.h"
#include "audio/CMeasurementHealth.h"

namespace {

constexpr int32_t kPoints = 1001;
constexpr int32_t kSound = 1000;
constexpr int32_t kNo = CMeasurementHealth::kNoPoint;

// `count` frames of one value at one point.
void Feed(CMeasurementHealth& health, int32_t count, int32_t value, int32_t point, bool clipped = false) {
  for (int32_t n = 0; n < count; ++n) {
    health.CountFrame(value, value, clipped, point, kPoints);
  }
}

TEST(MeasurementHealth, SilenceIsADropoutOnlyWhenLongAndAfterTheSoundHasCome) {
  struct Case {
    const char* m_what;
    int32_t m_silenceBeforeSound;  // frames of silence at point 0 before any sound
    int32_t m_gap;                 // frames of silence at point 40, after sound
    int32_t m_gapPoint;
    int32_t m_dropouts;
  };
  const Case cases[] = {
      {"latency before the sweep arrives", 5000, 0, 40, 0},
      {"a zero crossing", 0, 3, 40, 0},
      {"just a few samples", 0, CMeasurementHealth::kZeroRunFrames, 40, 0},
      {"one missed server cycle", 0, 256, 40, 1},
      {"a gap after the last point", 0, 2000, kPoints, 0},
  };
  for (const Case& c : cases) {
    CMeasurementHealth health;
    Feed(health, c.m_silenceBeforeSound, 0, 0);
    Feed(health, 960, kSound, 1);
    Feed(health, c.m_gap, 0, c.m_gapPoint);
    Feed(health, 960, kSound, c.m_gapPoint);
    EXPECT_EQ(health.Dropouts(), c.m_dropouts) << c.m_what;
    if (c.m_dropouts > 0) {
      EXPECT_EQ(health.FirstDropoutPoint(), c.m_gapPoint) << c.m_what;
    }
  }
}

TEST(MeasurementHealth, AGapTheDeviceReportsAndTheInputHearsAsSilenceIsOneDropout) {
  CMeasurementHealth health;
  health.CountDeviceReports(0, 1, kPoints);
  Feed(health, 960, kSound, 1);
  health.CountDeviceReports(1, 40, kPoints);  // the server's report of a hole...
  Feed(health, 256, 0, 40);                   // ...delivered as silence
  Feed(health, 960, kSound, 41);
  EXPECT_EQ(health.Dropouts(), 1);
  EXPECT_EQ(health.FirstDropoutPoint(), 40);
}

TEST(MeasurementHealth, DeviceReportsCountWithinTheSweepAndNewMeasurementsStartAfresh) {
  CMeasurementHealth health;
  health.CountDeviceReports(3, kNo, kPoints);  // before the trigger: ignored
  health.CountDeviceReports(3, -20, kPoints);  // triggered: the baseline
  health.CountDeviceReports(4, -10, kPoints);  // during the skipped blocks: at point 0
  health.CountDeviceReports(4, 100, kPoints);
  health.CountDeviceReports(6, 200, kPoints);
  health.CountDeviceReports(9, kPoints + 3, kPoints);  // the playback's normal end
  EXPECT_EQ(health.Dropouts(), 2);
  EXPECT_EQ(health.FirstDropoutPoint(), 0);
  Feed(health, 10, kSound, 500, true);

  // Ended: the counts stay for the front ends to read...
  health.CountDeviceReports(9, kNo, kPoints);
  EXPECT_EQ(health.Dropouts(), 2);
  EXPECT_EQ(health.ClippedSamples(), 10);
  // ... until the next measurement's first point.
  health.CountDeviceReports(12, -30, kPoints);
  EXPECT_EQ(health.Dropouts(), 0);
  EXPECT_EQ(health.ClippedSamples(), 0);
  EXPECT_EQ(health.FirstDropoutPoint(), kNo);
}

TEST(MeasurementHealth, WarningsNameTimeFrequencyAndClippedRange) {
  CMeasurementHealth health;
  EXPECT_EQ(CHealthWarnings::Dropout(health, 20, 20000), "");
  EXPECT_EQ(CHealthWarnings::Clipping(health, 20, 20000), "");
  Feed(health, 960, kSound, 0);
  Feed(health, 300, 0, 160);  // 3.2 s into the sweep
  Feed(health, 960, kSound, 160);
  Feed(health, 300, 0, 400);
  Feed(health, 20, kSound, 300, true);
  Feed(health, 20, kSound, 700, true);
  EXPECT_EQ(CHealthWarnings::Dropout(health, 20, 20000),
            "Audio dropout at 3.2 s (\u2248 60 Hz) and 1 more: repeat the measurement");
  EXPECT_EQ(CHealthWarnings::Clipping(health, 20, 20000),
            "Input clipped from 159 Hz to 2.5 kHz (40 samples): lower the input gain or the output level");
}

TEST(MeasurementHealth, SoundThatStopsForGoodCutsTheMeasurementWhereItStopped) {
  constexpr int32_t kCut = CMeasurementHealth::kCutFrames;
  struct Case {
    const char* m_what;
    int32_t m_silence;  // frames of silence from point 400 on
    bool m_soundAfter;  // the sound comes back before the sweep ends
    int32_t m_cutPoint;
    const char* m_warning;
  };
  const Case cases[] = {
      {"a long gap, then sound again", 4 * kCut, true, kNo,
       "Audio dropout at 8.0 s (\u2248 317 Hz): repeat the measurement"},
      {"silence to the end, too short to tell", kCut - 1, false, kNo,
       "Audio dropout at 8.0 s (\u2248 317 Hz): repeat the measurement"},
      {"silence to the end", kCut, false, 400,
       "The sound stopped at 8.0 s (\u2248 317 Hz) and did not come back: the measurement was cut there"},
  };
  for (const Case& c : cases) {
    CMeasurementHealth health;
    Feed(health, 960, kSound, 0);
    Feed(health, c.m_silence, 0, 400);
    if (c.m_soundAfter) {
      Feed(health, 960, kSound, 990);
    }
    Feed(health, 100, 0, kPoints);  // after the sweep: changes nothing
    EXPECT_EQ(health.CutPoint(), c.m_cutPoint) << c.m_what;
    EXPECT_EQ(CHealthWarnings::Dropout(health, 20, 20000), c.m_warning) << c.m_what;
  }
}

TEST(MeasurementHealth, ACutNamesTheOutputFoundGoneAndTheDropoutsBeforeIt) {
  CMeasurementHealth health;
  EXPECT_EQ(CHealthWarnings::Cut(health, 20, 20000, "Virtual loudspeaker"), "");
  Feed(health, 960, kSound, 0);
  Feed(health, 300, 0, 100);
  Feed(health, 960, kSound, 101);
  Feed(health, CMeasurementHealth::kCutFrames, 0, 400);
  EXPECT_EQ(CHealthWarnings::Cut(health, 20, 20000, "Virtual loudspeaker"),
            "The output device \"Virtual loudspeaker\" went away at 8.0 s (\u2248 317 Hz): the measurement was cut "
            "there, after 1 audio dropout");
  // A new measurement starts whole.
  health.CountDeviceReports(0, kNo, kPoints);
  health.CountDeviceReports(0, -30, kPoints);
  EXPECT_EQ(health.CutPoint(), kNo);
}

}  // namespace
