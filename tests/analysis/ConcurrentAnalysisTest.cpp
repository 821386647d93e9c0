// Analyses run on several threads at once (the analysis window runs them off
// its UI thread): the shared FFT plans are made under a lock, and each thread
// gets the same bits as a lone run.
#include <gtest/gtest.h>

#include <thread>

#include "analysis/CResponseBuilder.h"
#include "analysis/CSweepDeconvolver.h"
#include "tests/analysis/SweepRecordings.h"

namespace {

using namespace sweep_test;

TEST(ConcurrentAnalysis, ThreadsGiveTheBitsOfALoneRun) {
  std::vector<double> x = Scaled(Played(100, 10000), 0.25);
  for (const CBiquad& b : Loudspeaker())
    b.Run(x);
  // Two lengths: two FFT sizes planned at once.
  const std::vector<int16_t> longer = Record(x, 100);
  const std::vector<int16_t> shorter = Record(x, 100, 20000);
  CDeconvolution results[2];
  std::thread first(
      [&] { CSweepDeconvolver::Run(longer.data(), static_cast<int32_t>(longer.size()), 100, 10000, results[0]); });
  std::thread second(
      [&] { CSweepDeconvolver::Run(shorter.data(), static_cast<int32_t>(shorter.size()), 100, 10000, results[1]); });
  first.join();
  second.join();
  CDeconvolution alone;
  ASSERT_EQ(CSweepDeconvolver::Run(longer.data(), static_cast<int32_t>(longer.size()), 100, 10000, alone),
            EAnalysisError::None);
  EXPECT_EQ(results[0].m_delay, alone.m_delay);
  EXPECT_EQ(results[0].m_linear.m_samples, alone.m_linear.m_samples);
  EXPECT_EQ(results[1].m_delay, alone.m_delay);
  EXPECT_GT(results[1].m_peakToNoiseDb, CSweepDeconvolver::kMinPeakToNoiseDb);
}

}  // namespace
