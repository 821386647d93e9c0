// The measurement signal: sections, lengths, the refused ranges, the cut at
// the buffer's end, and the output rounding of the playback.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/sim/CSimLoopback.h"
#include "tests/audio/AudioTestSupport.h"

namespace {

class SignalTest : public ::testing::Test {
 protected:
  std::unique_ptr<CAudio> m_audio = std::make_unique<CAudio>(nullptr);

  bool AllZero(int32_t from, int32_t to) const {
    for (int32_t i = from; i < to; ++i) {
      if (m_audio->m_testSignal[i] != 0) {
        return false;
      }
    }
    return true;
  }
};

TEST_F(SignalTest, SectionsOfTheDefaultRange) {
  ASSERT_EQ(m_audio->BuildTestSignal(20.0, 20000.0), 1044002);
  EXPECT_EQ(m_audio->m_signalLength, 1044002);
  EXPECT_TRUE(AllZero(0, 24000));
  for (int32_t i = 0; i < CAudio::kChordLength; ++i) {
    ASSERT_EQ(m_audio->m_testSignal[24000 + i], m_audio->m_chord[i]) << i;
  }
  EXPECT_TRUE(AllZero(48000, 72000));
  EXPECT_TRUE(AllZero(1044002, CAudio::kSignalSize));
  // Lead-in: one period of 20 Hz, then the sweep starts again at phase 0.
  EXPECT_EQ(m_audio->m_testSignal[72000], 0);
  EXPECT_GT(m_audio->m_testSignal[72000 + 600], 32000);  // a quarter period in
  EXPECT_EQ(m_audio->m_testSignal[74400], 0);
  // The chord: three tones summed at a third of full scale each.
  int32_t chordPeak = 0;
  for (int16_t s : m_audio->m_chord) {
    chordPeak = std::max(chordPeak, std::abs(static_cast<int32_t>(s)));
  }
  EXPECT_LE(chordPeak, 32767);
  EXPECT_GT(chordPeak, 25000);
}

TEST_F(SignalTest, SweepLengthDependsOnTheLastFrequencyNotAboveTheEnd) {
  // 10 Hz to 20 kHz: the last sweep step lands just above 20 kHz and is left out.
  EXPECT_EQ(m_audio->BuildTestSignal(10.0, 20000.0), 72000 + 4800 + 960000 + 9601);
  EXPECT_EQ(m_audio->BuildTestSignal(100.0, 1000.0), 72000 + 480 + 960001 + 9601);
}

TEST_F(SignalTest, RefusedRangesLeaveNoSignal) {
  const double ranges[][2] = {{1000, 1000}, {2000, 1000}, {-20, 20000}, {20, -1}, {0, 20000}, {NAN, 20000}};
  for (const auto& range : ranges) {
    m_audio->BuildTestSignal(20.0, 20000.0);
    EXPECT_EQ(m_audio->BuildTestSignal(range[0], range[1]), 0) << range[0] << " " << range[1];
    EXPECT_EQ(m_audio->m_signalLength, 0);
    EXPECT_TRUE(AllZero(0, 100000));
  }
}

TEST_F(SignalTest, LongLeadInIsCutAtTheBufferEnd) {
  EXPECT_EQ(m_audio->BuildTestSignal(0.01, 20000.0), CAudio::kSignalSize);
  // Tones above the engine rate stay inside the sine table.
  EXPECT_GT(m_audio->BuildTestSignal(20.0, 200000.0), 0);
}

TEST_F(SignalTest, TailContinuesAtTheLastSweepFrequency) {
  const int32_t length = m_audio->BuildTestSignal(1000.0, 1000.0 * 1.0000001);
  // A sweep that hardly moves: sweep and tail form one 1 kHz tone, 48 samples a period.
  ASSERT_GT(length, 72000 + 48 + 9601);
  const int32_t tailStart = length - 9601;
  for (int32_t i = tailStart - 96; i < length - 48; ++i) {
    ASSERT_NEAR(m_audio->m_testSignal[i], m_audio->m_testSignal[i + 48], 2) << i;
  }
}

// Output samples are (s · 65535) >> 16: rounding toward minus infinity.
TEST(PlaybackRounding, SamplesAreScaledAndShifted) {
  auto audio = std::make_unique<CAudio>(std::make_unique<CSimLoopback>(true));
  ASSERT_EQ(audio->OpenOutput(48000, 0), kWaveOk);
  const int16_t input[4] = {32767, -32767, 1, -1};
  const int16_t played[4] = {32766, -32767, 0, -1};
  std::copy(input, input + 4, audio->m_testSignal);
  audio->m_signalLength = 4;
  audio->m_measuring.store(1);
  audio->m_waveHeaders[0].m_data = audio->m_playBuffers[0];
  audio->m_waveHeaders[0].m_length = CAudio::kPlayBufferBytes;
  ASSERT_EQ(audio->Device()->PrepareHeader(audio->m_waveHeaders[0]), kWaveOk);
  ASSERT_TRUE(audio->FillSweepBuffer(0));
  for (int32_t frame = 0; frame < 8; ++frame) {
    const uint8_t* bytes = audio->m_playBuffers[0] + 4 * frame;
    const auto left = static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
    const auto right = static_cast<int16_t>(bytes[2] | (bytes[3] << 8));
    EXPECT_EQ(left, played[frame % 4]) << frame;  // the signal repeats
    EXPECT_EQ(right, left);
  }
  EXPECT_EQ(audio->m_playPosition.load(), 0);  // 128 frames of a 4-sample signal

  // Not measuring: silence, and the position stays at the start.
  audio->m_measuring.store(0);
  audio->m_playPosition.store(3);
  audio->m_waveHeaders[1].m_data = audio->m_playBuffers[1];
  audio->m_waveHeaders[1].m_length = CAudio::kPlayBufferBytes;
  audio->Device()->PrepareHeader(audio->m_waveHeaders[1]);
  ASSERT_TRUE(audio->FillSweepBuffer(1));
  EXPECT_EQ(audio->m_playPosition.load(), 0);
  for (int32_t i = 0; i < CAudio::kPlayBufferBytes; ++i) {
    ASSERT_EQ(audio->m_playBuffers[1][i], 0);
  }
  EXPECT_NE(audio->m_waveHeaders[1].m_flags.load() & kHeaderEndLoop, 0u);
  EXPECT_TRUE(audio->CloseOutput());
}

}  // namespace
