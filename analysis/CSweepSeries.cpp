#include "analysis/CSweepSeries.h"

#include <algorithm>

#include "analysis/CSweepDeconvolver.h"
#include "analysis/CSweepReference.h"
#include "audio/MeasurementSignal.h"

namespace {

// A sweep's part of the recording starts this far before its arrival (the
// previous sweep's decay fades in) and ends this far before the next arrives.
constexpr int64_t kBefore = MeasurementSignal::kRepeatGap / 2;
constexpr int64_t kNextGuard = 480;
// Sweep missing at the end that a recording may still lack (as the deconvolver allows).
constexpr int64_t kMaxMissing = CDeconvolution::kRate / 2;

// One sweep alone, or against the reference; delays in the recording's time
// (the reference's: the delay from the electrical signal instead).
bool OneSweep(const int16_t* microphone, const int16_t* electrical, int64_t from, int64_t to, double fMax,
              const CSweepReference& reference, CSweepSeriesResult& out) {
  const auto count = static_cast<int32_t>(to - from);
  CDeconvolution alone;
  const auto failed = [&out](EAnalysisError error, const CDeconvolution& d, bool onReference) {
    out.m_error = error;
    out.m_failedSweep = static_cast<int32_t>(out.m_sweeps.size());
    out.m_failedOnReference = onReference;
    out.m_clippedSamples = d.m_clippedSamples;
    return false;
  };
  EAnalysisError error = CSweepDeconvolver::Run(microphone + from, count, reference, alone);
  if (error != EAnalysisError::None) return failed(error, alone, false);
  if (electrical == nullptr) {
    alone.m_delay += from;
    out.m_sweeps.push_back(std::move(alone));
    return true;
  }
  CDeconvolution wired;
  error = CSweepDeconvolver::Run(electrical + from, count, reference, wired);
  if (error != EAnalysisError::None) return failed(error, wired, true);
  CDeconvolution related;
  error = CSweepDeconvolver::AgainstReference(microphone + from, electrical + from, count, fMax, alone, wired, related);
  if (error != EAnalysisError::None) return failed(error, related, false);
  out.m_sweeps.push_back(std::move(related));
  return true;
}

}  // namespace

bool CSweepSeries::Deconvolve(const int16_t* microphone, const int16_t* electrical, int32_t count, double fMin,
                              double fMax, int32_t repeat, CSweepSeriesResult& out) {
  out = CSweepSeriesResult{};
  out.m_alignment = electrical != nullptr ? EAlignment::Reference : EAlignment::FirstSweep;
  if (repeat < 0 || repeat > kMaxSweeps) {
    out.m_error = EAnalysisError::BadRange;
    return false;
  }
  // The single sweep of a mono recording: exactly the plain deconvolution.
  CDeconvolution first;
  const EAnalysisError plain = CSweepDeconvolver::Run(microphone, count, fMin, fMax, first);
  if (plain != EAnalysisError::None) {
    out.m_error = plain;
    out.m_clippedSamples = first.m_clippedSamples;
    return false;
  }
  CSweepReference reference;
  if (!reference.Build(fMin, fMax)) {
    out.m_error = EAnalysisError::NoMemory;
    return false;
  }
  const auto size = static_cast<int64_t>(reference.Size());
  const int64_t period = size + MeasurementSignal::kRepeatGap;
  // The search may have found any of equal sweeps: the first starts within the first period.
  const int64_t arrival = first.m_delay % period;
  out.m_firstArrival = arrival;
  const bool fitsAnother = arrival + period + size - kMaxMissing <= count;
  if (!fitsAnother && repeat <= 1) {
    if (electrical == nullptr) {
      out.m_sweeps.push_back(std::move(first));
      out.m_origins.push_back(out.m_sweeps.front().m_delay);
      return true;
    }
    if (!OneSweep(microphone, electrical, 0, count, fMax, reference, out)) return false;
    out.m_origins.push_back(out.m_sweeps.front().m_delay);
    return true;
  }
  const int32_t most = repeat > 0 ? repeat : kMaxSweeps;
  for (int32_t k = 0; k < most; ++k) {
    const int64_t start = arrival + k * period;
    if (k > 0 && start + size - kMaxMissing > count) {
      if (repeat == 0) break;
      // A sweep the recording was said to hold ends past it.
      out.m_error = EAnalysisError::Truncated;
      out.m_failedSweep = k;
      return false;
    }
    const int64_t from = k == 0 ? 0 : std::max<int64_t>(0, start - kBefore);
    const int64_t to = std::min<int64_t>(count, start + period - kNextGuard);
    if (!OneSweep(microphone, electrical, from, to, fMax, reference, out)) {
      // Counting what is there, a part that holds no sweep ends the series.
      const bool notThere =
          repeat == 0 && k > 0 && (out.m_error == EAnalysisError::NoSweep || out.m_error == EAnalysisError::Silent);
      if (!notThere) return false;
      out.m_error = EAnalysisError::None;
      break;
    }
    // Against the reference every sweep has the same time; alone, they lie a period apart.
    out.m_origins.push_back(out.m_sweeps.front().m_delay + (electrical != nullptr ? 0 : k * period));
  }
  return true;
}

int32_t CSweepSeries::FirstSweepSamples(double fMin, int32_t count) {
  const auto first =
      static_cast<int64_t>(MeasurementSignal::kSweepPartStart + CSweepReference::MaxSize(fMin) + kBefore);
  return static_cast<int32_t>(std::min<int64_t>(count, first));
}

void CSweepSeries::Combine(const CSweepSeriesResult& series, CDeconvolution& out) {
  if (series.m_sweeps.size() == 1) {
    out = series.m_sweeps.front();
    return;
  }
  CResponseAverage::Vector(series.m_sweeps, series.m_origins, out);
}
