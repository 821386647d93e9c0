// The measurement signal: sections, lengths, the refused ranges, the cut at
// the buffer's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/MeasurementSignal.h"

namespace {

class SignalTest : public ::testing::Test {
 protected:
  std::unique_ptr<MeasurementSignal> m_signal = std::make_unique<MeasurementSignal>();

  bool AllZero(int32_t from, int32_t to) const {
    for (int32_t i = from; i < to; ++i) {
      if (m_signal->Samples()[i] != 0) {
        return false;
      }
    }
    return true;
  }
};

TEST_F(SignalTest, SectionsOfTheDefaultRange) {
  ASSERT_EQ(m_signal->Build(20.0, 20000.0), 1044002);
  EXPECT_EQ(m_signal->Length(), 1044002);
  EXPECT_TRUE(AllZero(0, 24000));
  for (int32_t i = 0; i < MeasurementSignal::kChordLength; ++i) {
    ASSERT_EQ(m_signal->Samples()[24000 + i], m_signal->Chord()[i]) << i;
  }
  EXPECT_TRUE(AllZero(48000, 72000));
  EXPECT_TRUE(AllZero(1044002, MeasurementSignal::kSignalSize));
  // Lead-in: one period of 20 Hz, then the sweep starts again at phase 0.
  EXPECT_EQ(m_signal->Samples()[72000], 0);
  EXPECT_GT(m_signal->Samples()[72000 + 600], 32000);  // a quarter period in
  EXPECT_EQ(m_signal->Samples()[74400], 0);
  // The chord: three tones summed at a third of full scale each.
  int32_t chordPeak = 0;
  for (int32_t i = 0; i < MeasurementSignal::kChordLength; ++i) {
    const int16_t s = m_signal->Chord()[i];
    chordPeak = std::max(chordPeak, std::abs(static_cast<int32_t>(s)));
  }
  EXPECT_LE(chordPeak, 32767);
  EXPECT_GT(chordPeak, 25000);
}

TEST_F(SignalTest, SweepLengthDependsOnTheLastFrequencyNotAboveTheEnd) {
  // 10 Hz to 20 kHz: the last sweep step lands just above 20 kHz and is left out.
  EXPECT_EQ(m_signal->Build(10.0, 20000.0), 72000 + 4800 + 960000 + 9601);
  EXPECT_EQ(m_signal->Build(100.0, 1000.0), 72000 + 480 + 960001 + 9601);
}

TEST_F(SignalTest, RefusedRangesLeaveNoSignal) {
  const double ranges[][2] = {{1000, 1000}, {2000, 1000}, {-20, 20000}, {20, -1}, {0, 20000}, {NAN, 20000}};
  for (const auto& range : ranges) {
    m_signal->Build(20.0, 20000.0);
    EXPECT_EQ(m_signal->Build(range[0], range[1]), 0) << range[0] << " " << range[1];
    EXPECT_EQ(m_signal->Length(), 0);
    EXPECT_TRUE(AllZero(0, 100000));
  }
}

TEST_F(SignalTest, LongLeadInIsCutAtTheBufferEnd) {
  EXPECT_EQ(m_signal->Build(0.01, 20000.0), MeasurementSignal::kSignalSize);
  // Tones above the engine rate stay inside the sine table.
  EXPECT_GT(m_signal->Build(20.0, 200000.0), 0);
}

TEST_F(SignalTest, TailContinuesAtTheLastSweepFrequency) {
  const int32_t length = m_signal->Build(1000.0, 1000.0 * 1.0000001);
  // A sweep that hardly moves: sweep and tail form one 1 kHz tone, 48 samples a period.
  ASSERT_GT(length, 72000 + 48 + 9601);
  const int32_t tailStart = length - 9601;
  for (int32_t i = tailStart - 96; i < length - 48; ++i) {
    ASSERT_NEAR(m_signal->Samples()[i], m_signal->Samples()[i + 48], 2) << i;
  }
}

// Repeated sweeps: the sweep part again after a silent gap, as many times as
// asked; one sweep is the plain signal; counts outside 1..kMaxRepeat make none.
TEST_F(SignalTest, RepeatedSweepsFollowEachOtherAfterAGap) {
  constexpr int32_t kStart = MeasurementSignal::kSweepPartStart;
  const int32_t single = m_signal->Build(20.0, 20000.0);
  const std::vector<int16_t> plain(m_signal->Samples(), m_signal->Samples() + single);
  const int32_t part = single - kStart;
  for (const int32_t repeat : {1, 2, 3, MeasurementSignal::kMaxRepeat}) {
    const int32_t period = part + MeasurementSignal::kRepeatGap;
    ASSERT_EQ(m_signal->Build(20.0, 20000.0, repeat),
              kStart + repeat * part + (repeat - 1) * MeasurementSignal::kRepeatGap)
        << repeat;
    EXPECT_EQ(m_signal->Repeat(), repeat);
    EXPECT_EQ(m_signal->SweepPeriod(), period);
    ASSERT_TRUE(std::equal(plain.begin(), plain.end(), m_signal->Samples())) << repeat;
    for (int32_t k = 1; k < repeat; ++k) {
      const int32_t at = kStart + k * period;
      EXPECT_TRUE(AllZero(at - MeasurementSignal::kRepeatGap, at)) << repeat << " sweep " << k;
      ASSERT_TRUE(std::equal(plain.begin() + kStart, plain.end(), m_signal->Samples() + at))
          << repeat << " sweep " << k;
    }
  }
  // A single sweep after repeated ones leaves nothing of them behind.
  ASSERT_EQ(m_signal->Build(20.0, 20000.0, 1), single);
  EXPECT_TRUE(AllZero(single, MeasurementSignal::kRepeatedSize));
  for (const int32_t repeat : {0, -1, MeasurementSignal::kMaxRepeat + 1}) {
    EXPECT_EQ(m_signal->Build(20.0, 20000.0, repeat), 0) << repeat;
    EXPECT_EQ(m_signal->Length(), 0);
  }
}

}  // namespace
