// The real transform against a direct DFT (both directions share one plan),
// and the regenerated sweep against the engine's own signal, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "analysis/CFftPlans.h"
#include "analysis/CSweepReference.h"
#include "audio/MeasurementSignal.h"

namespace {

TEST(FftPlans, ForwardIsTheDftAndInverseBringsTheValuesBackInAndOutOfPlace) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  // Halves even and odd, 2^a 5^b sizes and powers of two, small ones and
  // large ones (run as two halves; their bins checked at the ends and a
  // sample between).
  for (const std::size_t n : {2u, 6u, 8u, 10u, 16u, 250u, 1000u, 1280u, 200000u, 262144u}) {
    std::vector<double> x(n);
    for (double& v : x)
      v = value(random);
    std::vector<std::pair<std::size_t, std::complex<double>>> checked;  // bin, its direct DFT
    for (std::size_t k = 0; k <= n / 2; k += (k < 8 || k + 8 > n / 2) ? 1 : 1 + random() % (n / 16)) {
      std::complex<double> direct = 0.0;
      for (std::size_t m = 0; m < n; ++m)
        direct += x[m] * std::polar(1.0, -2.0 * M_PI * static_cast<double>(k * m % n) / static_cast<double>(n));
      checked.emplace_back(k, direct);
    }
    for (const bool inPlace : {true, false}) {
      CBulkArray<double> values = CFftPlans::Buffer(n);
      CBulkArray<double> second = CFftPlans::Buffer(n);
      double* bins = inPlace ? values.get() : second.get();
      std::copy(x.begin(), x.end(), values.get());
      CFftPlans::Forward(n, values.get(), bins);
      if (!inPlace) {
        ASSERT_TRUE(std::equal(x.begin(), x.end(), values.get())) << "n " << n << ": values kept";
      }
      for (const auto& [k, direct] : checked) {
        const std::complex<double> bin = CFftPlans::Bins(bins)[CFftPlans::Position(n, k)];
        ASSERT_NEAR(bin.real(), direct.real(), 1e-9 * std::sqrt(static_cast<double>(n))) << "n " << n << " bin " << k;
        ASSERT_NEAR(bin.imag(), direct.imag(), 1e-9 * std::sqrt(static_cast<double>(n))) << "n " << n << " bin " << k;
      }
      if (!inPlace) std::fill(values.get(), values.get() + n, 0.0);  // written afresh
      CFftPlans::Inverse(n, bins, values.get());
      for (std::size_t m = 0; m < n; ++m)
        ASSERT_NEAR(values[m] / static_cast<double>(n), x[m], 1e-12) << "n " << n << " value " << m;
    }
  }
}

TEST(FftPlans, InversePreparesEachBinOnceBeforeReadingIt) {
  // Halves odd and even (a pair that is its own), split and not, and enough
  // pairs for several chunks on two threads.
  for (const std::size_t n : {10u, 16u, 24u, 1000u, 200000u, 262144u, 262148u}) {
    std::vector<double> x(n);
    for (std::size_t m = 0; m < n; ++m)
      x[m] = std::sin(0.37 * static_cast<double>(m)) + (m % 3 == 0 ? 0.5 : 0.0);
    CBulkArray<double> buffer = CFftPlans::Buffer(n);
    std::copy(x.begin(), x.end(), buffer.get());
    CFftPlans::Forward(n, buffer.get(), buffer.get());
    std::vector<std::atomic<int>> prepared(n / 2 + 1);
    std::atomic<bool> misplaced{false};
    std::complex<double>* bins = CFftPlans::Bins(buffer.get());
    CFftPlans::Inverse(n, buffer.get(), buffer.get(),
                       [&](std::size_t position, std::size_t count, std::size_t first, std::size_t step) {
                         for (std::size_t i = 0; i < count; ++i) {
                           const std::size_t k = first + i * step;
                           if (k > n / 2 || CFftPlans::Position(n, k) != position + i) misplaced = true;
                           prepared[std::min(k, n / 2)].fetch_add(1);
                           bins[position + i] *= 2.0;
                         }
                       });
    ASSERT_FALSE(misplaced.load()) << "n " << n << ": a run named bins not where they lie";
    for (std::size_t k = 0; k <= n / 2; ++k)
      ASSERT_EQ(prepared[k].load(), 1) << "n " << n << " bin " << k;
    for (std::size_t m = 0; m < n; ++m)
      ASSERT_NEAR(buffer[m] / static_cast<double>(2 * n), x[m], 1e-12) << "n " << n << " value " << m;
  }
}

TEST(SweepReference, HoldsTheEnginesSweepPartBitForBit) {
  // Ordinary ranges, one whose last sweep sample is dropped (10-20000 Hz), a
  // start so low the signal's end cuts the sweep, and a range of one step.
  const double ranges[][2] = {{20, 20000}, {100, 10000}, {10, 20000}, {0.01, 20000}, {1000, 1000 * 1.0000001}};
  auto signal = std::make_unique<MeasurementSignal>();
  for (const auto& range : ranges) {
    const int32_t length = signal->Build(range[0], range[1]);
    ASSERT_GT(length, MeasurementSignal::kSweepPartStart) << range[0];
    CSweepReference reference;
    ASSERT_TRUE(reference.Build(range[0], range[1])) << range[0];
    ASSERT_EQ(reference.Size(), static_cast<std::size_t>(length - MeasurementSignal::kSweepPartStart)) << range[0];
    ASSERT_LE(reference.Size(), CSweepReference::MaxSize(range[0]));
    const int16_t* played = signal->Samples() + MeasurementSignal::kSweepPartStart;
    for (std::size_t i = 0; i < reference.Size(); ++i)
      ASSERT_EQ(reference.Samples()[i], played[i]) << range[0] << "-" << range[1] << " Hz, sample " << i;
  }
  CSweepReference none;
  EXPECT_FALSE(none.Build(20000, 20));
  EXPECT_FALSE(none.Build(0, 20000));
}

}  // namespace
