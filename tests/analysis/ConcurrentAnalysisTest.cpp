// Analyses run on several threads at once (the analysis window runs them off
// its UI thread): the shared FFT plans are made under a lock, and each thread
// gets the same bits as a lone run.
#include <gtest/gtest.h>

#include <thread>

#include "analysis/CResponseBuilder.h"
#include "analysis/CSweepDeconvolver.h"
#include "analysis/SweepReferenceCache.h"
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

// Recordings of one range analysed on several threads against one shared
// reference give what each gives with a reference of its own, refusals included.
TEST(ConcurrentAnalysis, ASharedReferenceGivesTheBitsOfAnOwnOne) {
  std::vector<double> x = Scaled(Played(100, 10000), 0.25);
  for (const CBiquad& b : Loudspeaker())
    b.Run(x);
  struct Case {
    const char* m_what;
    std::vector<int16_t> m_samples;
    double m_fMin, m_fMax;
  };
  const Case cases[] = {
      {"whole", Record(x, 100), 100, 10000},
      {"cut in the sweep", Record(x, 100, 20000), 100, 10000},
      {"silent", std::vector<int16_t>(200000, 0), 100, 10000},
      {"range past the Nyquist frequency", Record(x, 100), 100, 30000},
  };
  SweepReferenceCache references;
  constexpr size_t kCases = std::size(cases);
  CDeconvolution shared[kCases], own[kCases];
  EAnalysisError sharedError[kCases] = {}, ownError[kCases] = {};
  std::vector<std::thread> threads;
  for (size_t i = 0; i < kCases; ++i) {
    threads.emplace_back([&, i] {
      const Case& c = cases[i];
      sharedError[i] = CSweepDeconvolver::Run(c.m_samples.data(), static_cast<int32_t>(c.m_samples.size()), c.m_fMin,
                                              c.m_fMax, references, shared[i]);
    });
  }
  for (std::thread& t : threads)
    t.join();
  for (size_t i = 0; i < kCases; ++i) {
    const Case& c = cases[i];
    ownError[i] = CSweepDeconvolver::Run(c.m_samples.data(), static_cast<int32_t>(c.m_samples.size()), c.m_fMin,
                                         c.m_fMax, own[i]);
    EXPECT_EQ(sharedError[i], ownError[i]) << c.m_what;
    EXPECT_EQ(shared[i].m_delay, own[i].m_delay) << c.m_what;
    EXPECT_EQ(shared[i].m_fTop, own[i].m_fTop) << c.m_what;
    EXPECT_EQ(shared[i].m_peakToNoiseDb, own[i].m_peakToNoiseDb) << c.m_what;
    EXPECT_EQ(shared[i].m_linear.m_samples, own[i].m_linear.m_samples) << c.m_what;
    for (int32_t k = 2; k <= CDeconvolution::kHarmonics; ++k)
      EXPECT_EQ(shared[i].m_harmonic[static_cast<size_t>(k)].m_samples,
                own[i].m_harmonic[static_cast<size_t>(k)].m_samples)
          << c.m_what << " H" << k;
  }
  EXPECT_EQ(ownError[0], EAnalysisError::None);
  // Built once for the range, not once a recording.
  EXPECT_EQ(references.For(100, 10000), references.For(100, 10000));
  EXPECT_EQ(references.For(20000, 20), nullptr);
}

}  // namespace
