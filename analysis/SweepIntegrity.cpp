#include "analysis/SweepIntegrity.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <vector>

#include "analysis/CDeconvolution.h"
#include "analysis/CFftPlans.h"
#include "analysis/CRegularisedDivision.h"
#include "analysis/CSweepDeconvolver.h"
#include "analysis/CSweepReference.h"
#include "audio/MeasurementSignal.h"

namespace {

constexpr int32_t kStep = CSweepDeconvolver::kSearchStep;  // the examined rate: 3 kHz
constexpr double kRate = static_cast<double>(CDeconvolution::kRate) / kStep;
constexpr double kDivisionTopHz = 1000.0;  // the band divided (the sweep's lower part)
constexpr double kExaminedTopHz = 900.0;   // the band compared: inside the division's, clear of its edge
constexpr double kBeforePeak = 0.02;       // seconds of a response kept before its peak
constexpr double kLinearAfter = 0.5;       // and after it: a room's decay at these frequencies
constexpr double kHarmonicAfter = 0.1;
constexpr int32_t kHarmonicsKept = 10;  // distortion products that belong to a sweep
// Of a sweep repeated back to back, an earlier one is ours when this high against the peak.
constexpr double kRepeatShare = 0.5;
// Samples of Gaussian noise rarely stand this far above its spread (its
// median magnitude times kMedianToSpread) over a recording's length.
constexpr double kPeakOverNoise = 10.0;
constexpr double kMedianToSpread = 1.4826;
constexpr double kBlockSeconds = 0.25;  // levels are compared over blocks this long
constexpr double kChordGuard = 0.1;     // seconds of quiet before the chord left to the input's lead
constexpr double kDecayGuard = 0.5;     // after a sweep, its decay
// Unexplained sound is only told from the noise's own spread when it is this
// large a part of the noise.
constexpr double kNoiseShare = 0.5;

// Averages of kStep samples.
void Decimate(const int16_t* from, std::size_t count, double* to) {
  for (std::size_t i = 0; i < count / kStep; ++i) {
    double sum = 0.0;
    for (int32_t j = 0; j < kStep; ++j)
      sum += from[i * kStep + j];
    to[i] = sum / kStep;
  }
}

int64_t Seconds(double seconds) { return std::llround(seconds * kRate); }

// The buffers of the examination, each a transform of size n.
struct CBuffers {
  std::size_t m_n = 0;
  CBulkArray<double> m_recording, m_played, m_response, m_scratch;
  bool Make(std::size_t n) {
    m_n = n;
    m_recording = CFftPlans::Buffer(n);
    m_played = CFftPlans::Buffer(n);
    m_response = CFftPlans::Buffer(n);
    m_scratch = CFftPlans::Buffer(n);
    return m_recording && m_played && m_response && m_scratch;
  }
  std::size_t Index(int64_t lag) const {
    const auto size = static_cast<int64_t>(m_n);
    return static_cast<std::size_t>((lag % size + size) % size);
  }
};

// Where our sweeps' responses and their distortion lie in the impulse response.
std::vector<bool> OurZones(const CBuffers& b, const std::vector<int64_t>& sweeps, double rate) {
  std::vector<bool> zone(b.m_n, false);
  const auto mark = [&](int64_t from, int64_t to) {
    for (int64_t lag = from; lag <= to; ++lag)
      zone[b.Index(lag)] = true;
  };
  for (const int64_t at : sweeps) {
    mark(at - Seconds(kBeforePeak), at + Seconds(kLinearAfter));
    for (int32_t k = 2; k <= kHarmonicsKept; ++k) {
      const auto offset = static_cast<int64_t>(std::llround(std::log(static_cast<double>(k)) / rate));
      mark(at - offset - Seconds(kBeforePeak), at - offset + Seconds(kHarmonicAfter));
    }
  }
  return zone;
}

double MedianOf(std::vector<double> values) {
  if (values.empty()) return 0.0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// Bins outside [lo, hi] Hz set to zero (a transform of size n at kRate).
void KeepBand(std::size_t n, double* bins, double lo, double hi) {
  std::complex<double>* c = CFftPlans::Bins(bins);
  for (std::size_t k = 0; k <= n / 2; ++k) {
    const double f = static_cast<double>(k) * kRate / static_cast<double>(n);
    if (f < lo || f > hi) c[CFftPlans::Position(n, k)] = 0.0;
  }
}

double PowerOver(const double* v, int64_t from, int64_t to) {
  double sum = 0.0;
  for (int64_t i = from; i < to; ++i)
    sum += v[i] * v[i];
  return sum;
}

}  // namespace

SweepIntegrityFindings SweepIntegrity::Examine(const int16_t* samples, int32_t count, double fMin, double fMax,
                                               int32_t sweeps) {
  SweepIntegrityFindings findings;
  if (samples == nullptr || count < 2 * CDeconvolution::kRate || !(fMin > 0.0 && fMax > fMin)) return findings;
  sweeps = std::clamp(sweeps, 1, MeasurementSignal::kMaxRepeat);
  CSweepReference reference;
  if (!reference.Build(fMin, fMax, nullptr, CSweepReference::EUse::Search)) return findings;
  const auto recorded = static_cast<int64_t>(count / kStep);
  const std::size_t played = reference.Size() / kStep;
  CBuffers b;
  if (!b.Make(CFftPlans::GoodSize(static_cast<std::size_t>(recorded) + played))) return findings;
  const std::size_t n = b.m_n;
  const std::size_t doubles = 2 * (n / 2 + 1);

  // The impulse response over the whole recording, by the division the search uses.
  Decimate(samples, static_cast<std::size_t>(count), b.m_recording.get());
  Decimate(reference.Samples(), reference.Size(), b.m_played.get());
  CFftPlans::Forward(n, b.m_recording.get(), b.m_recording.get());
  CFftPlans::Forward(n, b.m_played.get(), b.m_played.get());
  std::memcpy(b.m_scratch.get(), b.m_recording.get(), doubles * sizeof(double));
  const double top = std::min(fMax, kDivisionTopHz);
  CRegularisedDivision::Divide(n, b.m_scratch.get(), b.m_played.get(),
                               CRegularisedDivision::PeakPower(n, b.m_played.get()), b.m_response.get(), kRate, fMin,
                               top);
  const double* h = b.m_response.get();
  std::size_t best = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (std::abs(h[i]) > std::abs(h[best])) best = i;
  }
  const double peak = std::abs(h[best]);
  if (!(peak > 0.0)) return findings;
  findings.m_examined = true;
  const auto lagOf = [&](std::size_t i) {
    return static_cast<int64_t>(i) < recorded ? static_cast<int64_t>(i)
                                              : static_cast<int64_t>(i) - static_cast<int64_t>(n);
  };

  // Our sweeps: the peak found may be any of those played back to back.
  const auto period = static_cast<int64_t>((reference.Size() + MeasurementSignal::kRepeatGap) / kStep);
  int64_t first = lagOf(best);
  for (int32_t k = 1; k < sweeps; ++k) {
    const int64_t earlier = first - period;
    double height = 0.0;
    for (int64_t lag = earlier - 2; lag <= earlier + 2; ++lag)
      height = std::max(height, std::abs(h[b.Index(lag)]));
    if (height < kRepeatShare * peak) break;
    first = earlier;
  }
  std::vector<int64_t> ours;
  for (int32_t k = 0; k < sweeps; ++k)
    ours.push_back(first + k * period);
  const double rate = reference.Rate() * kStep;
  const std::vector<bool> zone = OurZones(b, ours, rate);

  // A second main peak outside our sweeps' places: another sweep of ours.
  std::vector<double> outside;
  outside.reserve(n);
  std::size_t other = n;
  for (std::size_t i = 0; i < n; ++i) {
    if (zone[i]) continue;
    outside.push_back(std::abs(h[i]));
    if (other == n || std::abs(h[i]) > std::abs(h[other])) other = i;
  }
  const double spread = kMedianToSpread * MedianOf(std::move(outside));
  if (other < n) {
    const double height = std::abs(h[other]);
    findings.m_extraLevelDb = 20.0 * std::log10(height / peak);
    findings.m_extraOffsetSeconds = static_cast<double>(lagOf(other) - first) / kRate;
    findings.m_extraSweep = findings.m_extraLevelDb > kExtraPeakDb && height > kPeakOverNoise * spread;
  }

  // What our sweeps through their responses make of the examined band,
  // against what the recording holds there, block by block.
  double* predicted = b.m_scratch.get();
  for (std::size_t i = 0; i < n; ++i)
    predicted[i] = zone[i] ? h[i] : 0.0;
  CFftPlans::Forward(n, predicted, predicted);
  {
    std::complex<double>* p = CFftPlans::Bins(predicted);
    const std::complex<double>* x = CFftPlans::Bins(b.m_played.get());
    for (std::size_t k = 0; k <= n / 2; ++k)
      p[k] *= x[k];
  }
  const double examinedTop = std::min(fMax, kExaminedTopHz);
  KeepBand(n, predicted, fMin, examinedTop);
  KeepBand(n, b.m_recording.get(), fMin, examinedTop);
  CFftPlans::Inverse(n, predicted, predicted);
  CFftPlans::Inverse(n, b.m_recording.get(), b.m_recording.get());
  const double* z = b.m_recording.get();

  // Each sweep is in the examined band from its start to where it passes its top.
  const int64_t bandFrom = reference.LeadIn() / kStep;
  const auto bandTo =
      static_cast<int64_t>((reference.LeadIn() + std::min<double>(reference.SweepLength(),
                                                                  std::log(examinedTop / fMin) / reference.Rate())) /
                           kStep);
  const int64_t block = Seconds(kBlockSeconds);
  double recordedPower = 0.0, explainedPower = 0.0;
  int64_t length = 0;
  for (const int64_t at : ours) {
    for (int64_t from = std::max<int64_t>(0, at + bandFrom); from + block <= std::min(recorded, at + bandTo);
         from += block) {
      recordedPower += PowerOver(z, from, from + block);
      explainedPower += PowerOver(predicted, from, from + block);
      length += block;
    }
  }
  if (length == 0 || !(explainedPower > 0.0)) return findings;
  // The input's noise alone: before the chord, and after the last sweep's decay.
  const int64_t chord = first + (MeasurementSignal::kSilenceLength - MeasurementSignal::kSweepPartStart) / kStep;
  const int64_t end = ours.back() + static_cast<int64_t>(played) + Seconds(kDecayGuard);
  std::vector<double> quiet;
  const auto addQuiet = [&](int64_t from, int64_t to) {
    for (from = std::max<int64_t>(0, from); from + block <= std::min(recorded, to); from += block)
      quiet.push_back(PowerOver(z, from, from + block) / static_cast<double>(block));
  };
  addQuiet(0, chord - Seconds(kChordGuard));
  addQuiet(end, recorded);
  const double noise = MedianOf(std::move(quiet));
  const double each = static_cast<double>(length);
  const double unexplained = recordedPower / each - explainedPower / each - noise;
  const double own = explainedPower / each;
  findings.m_foreignLevelDb = 10.0 * std::log10(std::max(unexplained, 1e-300) / own);
  findings.m_foreign = findings.m_foreignLevelDb > kForeignDb && unexplained > kNoiseShare * noise;
  return findings;
}

std::string SweepIntegrity::Describe(const SweepIntegrityFindings& findings) {
  char text[320];
  if (findings.m_extraSweep) {
    const double offset = findings.m_extraOffsetSeconds;
    std::snprintf(text, sizeof text,
                  "the recording holds a second sweep %.1f s %s the measurement's (%.0f dB against it): another "
                  "measurement played at the same time, or more sweeps than the recording says; the response is wrong",
                  std::fabs(offset), offset < 0.0 ? "before" : "after", findings.m_extraLevelDb);
    return text;
  }
  if (findings.m_foreign) {
    std::snprintf(text, sizeof text,
                  "the recording holds sound that is not the measurement's sweep (%.0f dB against it): another signal "
                  "played during the measurement; the response is wrong",
                  findings.m_foreignLevelDb);
    return text;
  }
  return {};
}
