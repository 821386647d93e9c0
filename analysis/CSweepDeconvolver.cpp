#include "analysis/CSweepDeconvolver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "analysis/CFftPlans.h"
#include "analysis/CRegularisedDivision.h"
#include "analysis/CSweepReference.h"
#include "analysis/SweepReferenceCache.h"
#include "audio/MeasurementSignal.h"
#include "common/CBeside.h"

namespace {

constexpr int32_t kRate = CDeconvolution::kRate;
constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kDecimation = CSweepDeconvolver::kSearchStep;  // the coarse search runs at 3 kHz
constexpr double kLocateTopHz = 1000.0;                          // and looks at the sweep below this
constexpr int32_t kLeadGuard = 2400;                             // recording kept before the located sweep
constexpr int32_t kStartFade = 480;                              // fade-in of the kept recording
constexpr int32_t kEndFade = 1024;                               // fade-out of a recording cut before the sweep ends
constexpr int32_t kEndGuard = 480;           // the response is reported up to the sweep here before the cut
constexpr int32_t kWrapGuard = 12000;        // room after the recording for the response's decay
constexpr int32_t kMaxMissing = kRate / 2;   // sweep allowed missing at its end
constexpr int32_t kLinearLead = kRate / 50;  // kept before the peak: 20 ms
constexpr int32_t kLinearLength = kRate;     // kept after the peak: 1 s
constexpr int32_t kHarmonicLead = kRate / 200;
constexpr int32_t kHarmonicLength = kRate / 10;
constexpr int kSilentPeak = 4;  // LSB: below this the recording holds nothing
constexpr int kFullScale = 32767;
constexpr int32_t kMinLength = 2 * kRate;  // shorter than this holds no sweep worth a search
constexpr int32_t kSweepSamples = MeasurementSignal::kSweepSamples;

// Averages of kDecimation samples. The sums are of whole numbers, exact in
// integers as in doubles, so they are made in integers (which vectorise).
void Decimate(const int16_t* v, std::size_t count, double* out) {
  for (std::size_t i = 0; i < count / kDecimation; ++i) {
    int32_t sum = 0;
    for (int32_t j = 0; j < kDecimation; ++j)
      sum += v[i * kDecimation + j];
    out[i] = static_cast<double>(sum) / kDecimation;
  }
}

// Samples as doubles, in blocks of a fixed length that vectorise.
void ToDoubles(const int16_t* from, std::size_t count, double* to) {
  constexpr std::size_t kBlock = 64;
  std::size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    for (std::size_t j = 0; j < kBlock; ++j)
      to[i + j] = from[i + j];
  }
  for (; i < count; ++i)
    to[i] = from[i];
}

struct CLevels {
  int m_peak = 0;           // the largest magnitude
  int32_t m_fullScale = 0;  // samples at full scale
};

// In blocks of a fixed length, which the compiler turns into vector code.
CLevels ScanLevels(const int16_t* y, int32_t count) {
  constexpr int32_t kBlock = 64;
  int16_t lo = 0, hi = 0;
  int32_t full = 0;
  const auto take = [&](int32_t from, int32_t size) {
    int16_t blockLo = 0, blockHi = 0;
    int32_t blockFull = 0;
    for (int32_t j = 0; j < size; ++j) {
      const int16_t v = y[from + j];
      blockLo = std::min(blockLo, v);
      blockHi = std::max(blockHi, v);
      blockFull += (v >= kFullScale) | (v <= -kFullScale);
    }
    lo = std::min(lo, blockLo);
    hi = std::max(hi, blockHi);
    full += blockFull;
  };
  int32_t i = 0;
  for (; i + kBlock <= count; i += kBlock)
    take(i, kBlock);
  take(i, count - i);
  return {std::max<int>(hi, -static_cast<int>(lo)), full};
}

bool UsableRange(double fMin, double fMax) { return fMin > 0.0 && fMax > fMin && fMax <= kRate / 2.0; }

// visit(h[i]) for i in [from, to) of a circular buffer of n values (i may be
// negative or past n), in order; one division in all, not one a value.
template <typename Visit>
void ForCircular(const double* h, std::size_t n, int64_t from, int64_t to, Visit visit) {
  const int64_t size = static_cast<int64_t>(n);
  auto at = static_cast<std::size_t>((from % size + size) % size);
  for (int64_t i = from; i < to; ++i) {
    visit(h[at]);
    if (++at == n) at = 0;
  }
}

double RmsOver(const double* h, std::size_t n, int64_t from, int64_t to) {
  double sum = 0.0;
  ForCircular(h, n, from, to, [&sum](double v) { sum += v * v; });
  return std::sqrt(sum / static_cast<double>(std::max<int64_t>(1, to - from)));
}

// The peak of an impulse response over its noise, measured between the
// second harmonic and the linear response (rate: the sweep's rate per sample).
double PeakToNoiseDb(const double* h, std::size_t n, int64_t peak, double rate) {
  const int64_t second = static_cast<int64_t>(std::llround(std::log(2.0) / rate));
  const double noise = RmsOver(h, n, peak - second * 6 / 10, peak - second * 4 / 10);
  return 20.0 * std::log10(std::abs(h[peak]) / std::max(noise, 1e-300));
}

// The transform holds the longest sweep part of the start frequency from
// kLeadGuard before it, and the response's decay after it: the recording
// from there on is cut to fit (past the sweep it holds only the decay).
std::size_t TransformSize(double fMin) {
  return CFftPlans::GoodSize(CSweepReference::MaxSize(fMin) + kLeadGuard + kWrapGuard);
}

// The coarse search's transform: the decimated recording and the longest
// reference of the start frequency (known before the reference is built).
std::size_t LocateSize(int32_t count, double fMin) {
  return CFftPlans::GoodSize(static_cast<std::size_t>(count) / kDecimation +
                             CSweepReference::MaxSize(fMin) / kDecimation);
}

// What the search needs of the recording alone, made while the played signal
// is regenerated: its level and its decimated spectrum. Fresh memory is
// costly, so the search's three buffers are carved from the recording's
// transform buffer (unused until the search is over) when they fit.
struct CRecordingSide {
  int m_peakSample = 0;
  int32_t m_atFullScale = 0;
  CBulkArray<double> m_transform;  // TransformSize, for the deconvolution
  CBulkArray<double> m_own;        // the search's buffers when they did not fit
  // The search's three buffers (its transforms run out of place: their
  // planning is much cheaper): the values, the recording's spectrum, the
  // played signal's spectrum.
  double* m_values = nullptr;
  double* m_spectrum = nullptr;
  double* m_played = nullptr;
  bool Ready() const { return m_played != nullptr; }  // false: no memory
};

// whole: the deconvolution follows (its transform buffer is made); else the
// search alone.
CRecordingSide PrepareRecording(const int16_t* y, int32_t count, double fMin, bool whole = true) {
  CRecordingSide side;
  const CLevels levels = ScanLevels(y, count);
  side.m_peakSample = levels.m_peak;
  side.m_atFullScale = levels.m_fullScale;
  const std::size_t n = LocateSize(count, fMin);
  const std::size_t search = 2 * (n / 2 + 1);  // doubles of one search buffer
  const std::size_t size = whole ? TransformSize(fMin) : 0;
  if (whole) {
    side.m_transform = CFftPlans::Buffer(size);
    if (!side.m_transform) return side;
  }
  if (3 * search <= size) {
    side.m_values = side.m_transform.get();
  } else {
    side.m_own = MakeBulkArray<double>(3 * search);
    if (!side.m_own) return side;
    side.m_values = side.m_own.get();
  }
  side.m_spectrum = side.m_values + search;
  side.m_played = side.m_spectrum + search;
  Decimate(y, static_cast<std::size_t>(count), side.m_values);
  CFftPlans::Forward(n, side.m_values, side.m_spectrum);
  return side;
}

struct CLocated {
  int64_t m_start = 0;
  double m_peakToNoiseDb = 0.0;
};

// Where the sweep part starts in the recording, to within a few samples: a
// deconvolution at a low rate over the sweep's lower frequencies. The
// recording's spectrum is spent.
CLocated LocateSweep(CRecordingSide& side, int32_t count, const CSweepReference& reference) {
  CLocated located;
  const std::size_t yd = static_cast<std::size_t>(count) / kDecimation;
  const std::size_t n = LocateSize(count, reference.FMin());
  const std::size_t xd = reference.Size() / kDecimation;
  Decimate(reference.Samples(), reference.Size(), side.m_values);
  std::fill(side.m_values + xd, side.m_values + n, 0.0);  // past the recording's values
  CFftPlans::Forward(n, side.m_values, side.m_played);
  const double rate = static_cast<double>(kRate) / kDecimation;
  double* h = side.m_values;
  const double peak = CRegularisedDivision::PeakPower(n, side.m_played);
  CRegularisedDivision::Divide(n, side.m_spectrum, side.m_played, peak, h, rate, reference.FMin(),
                               std::min(reference.FMax(), kLocateTopHz));
  std::size_t best = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (std::abs(h[i]) > std::abs(h[best])) best = i;
  }
  // Lags past the recording are the negative ones, wrapped.
  const int64_t lag = best < yd ? static_cast<int64_t>(best) : static_cast<int64_t>(best) - static_cast<int64_t>(n);
  located.m_start = lag * kDecimation;
  located.m_peakToNoiseDb = PeakToNoiseDb(h, n, static_cast<int64_t>(best), reference.Rate() * kDecimation);
  return located;
}

// The last kEndFade values of v[0, size) fade out.
void FadeOut(double* v, int64_t size) {
  for (int32_t i = 0; i < kEndFade; ++i) {
    v[size - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * (static_cast<double>(i) / kEndFade));
  }
}

void KeepSegment(const double* h, std::size_t n, int64_t peak, int32_t lead, int32_t length, CImpulseSegment& out) {
  out.m_lead = lead;
  out.m_samples.clear();
  out.m_samples.reserve(static_cast<std::size_t>(lead) + static_cast<std::size_t>(length));
  ForCircular(h, n, peak - lead, peak + length, [&out](double v) { out.m_samples.push_back(v); });
}

// samples[keepFrom, keepTo) into v[0, n): faded in, faded out when `fadeEnd`, zeros after.
void KeepRecording(const int16_t* samples, int64_t keepFrom, int64_t keepTo, std::size_t n, bool fadeEnd, double* v) {
  const int64_t faded = std::min<int64_t>(keepTo, keepFrom + kStartFade);
  for (int64_t i = keepFrom; i < faded; ++i) {
    const double rise = static_cast<double>(i - keepFrom) / kStartFade;
    v[static_cast<std::size_t>(i - keepFrom)] = samples[i] * (0.5 - 0.5 * std::cos(kPi * rise));
  }
  ToDoubles(samples + faded, static_cast<std::size_t>(keepTo - faded), v + (faded - keepFrom));
  std::fill(v + (keepTo - keepFrom), v + n, 0.0);
  if (fadeEnd) FadeOut(v, keepTo - keepFrom);
}

// The impulse responses kept from h (its peak at index `peak`, which lies at
// `delay` in the recording's time; r: the sweep's rate per sample).
EAnalysisError KeepResponses(const double* h, std::size_t n, int64_t peak, int64_t delay, double r,
                             CDeconvolution& out) {
  out.m_peakToNoiseDb = PeakToNoiseDb(h, n, peak, r);
  if (!(out.m_peakToNoiseDb >= CSweepDeconvolver::kMinPeakToNoiseDb)) return EAnalysisError::NoSweep;
  out.m_delay = delay;

  KeepSegment(h, n, peak, kLinearLead, kLinearLength, out.m_linear);
  int64_t previous = 0;  // the later neighbour's offset from the peak
  for (int32_t k = 2; k <= CDeconvolution::kHarmonics; ++k) {
    const int64_t offset = static_cast<int64_t>(std::llround(std::log(static_cast<double>(k)) / r));
    const int32_t length = static_cast<int32_t>(std::min<int64_t>(kHarmonicLength, (offset - previous) / 2));
    KeepSegment(h, n, peak - offset, kHarmonicLead, length, out.m_harmonic[static_cast<size_t>(k)]);
    previous = offset;
  }
  return EAnalysisError::None;
}

// Where a peak between samples lies, from its neighbours (a parabola through three).
double PeakFraction(const double* h, std::size_t n, std::size_t peak) {
  const double sign = h[peak] < 0.0 ? -1.0 : 1.0;
  const double before = sign * h[(peak + n - 1) % n], at = sign * h[peak], after = sign * h[(peak + 1) % n];
  const double curve = before - 2.0 * at + after;
  return curve < 0.0 ? std::clamp(0.5 * (before - after) / curve, -0.5, 0.5) : 0.0;
}

// The verdicts before the deconvolution: the recording's level, the coarse
// search, the part of the sweep the recording holds (`used` samples of the
// reference from the sweep's start; `cut` when that is not all of it).
struct CSearch {
  CSweepLocation m_location;
  bool m_cut = false;
  int64_t m_used = 0;
};

EAnalysisError Search(int32_t count, const CSweepReference& reference, CRecordingSide& side, CSearch& out) {
  const int32_t sweepEnd = reference.LeadIn() + reference.SweepLength();
  if (side.m_peakSample < kSilentPeak) return EAnalysisError::Silent;
  out.m_location.m_clippedSamples = side.m_atFullScale;
  if (side.m_atFullScale > CSweepDeconvolver::kClippedShare * reference.SweepLength()) return EAnalysisError::Clipped;
  if (!side.Ready()) return EAnalysisError::NoMemory;

  const CLocated coarse = LocateSweep(side, count, reference);
  out.m_location.m_peakToNoiseDb = coarse.m_peakToNoiseDb;
  if (!(coarse.m_peakToNoiseDb >= CSweepDeconvolver::kMinPeakToNoiseDb)) return EAnalysisError::NoSweep;
  const int64_t located = coarse.m_start;
  out.m_location.m_start = located;
  if (located < -kDecimation) return EAnalysisError::StartsLate;
  const int64_t start = std::max<int64_t>(0, located);
  const int64_t available = count - start;  // reference samples the recording covers
  if (available < sweepEnd - kMaxMissing) return EAnalysisError::Truncated;
  out.m_cut = available < static_cast<int64_t>(reference.Size());
  out.m_used = out.m_cut ? available : static_cast<int64_t>(reference.Size());
  out.m_location.m_fTop =
      out.m_cut
          ? std::min(reference.FMax(), reference.FrequencyAt(static_cast<double>(out.m_used - kEndFade - kEndGuard)))
          : reference.FMax();
  return EAnalysisError::None;
}

// The deconvolution with what is at hand: the played signal's transform
// buffer, the recording's part of the search (made here when not given).
EAnalysisError RunWith(const int16_t* samples, int32_t count, const CSweepReference& reference, CBulkArray<double> xb,
                       CRecordingSide* prepared, CDeconvolution& out) {
  out = CDeconvolution{};
  const int16_t* x = reference.Samples();
  if (samples == nullptr || count < kMinLength) return EAnalysisError::TooShort;

  CRecordingSide own;
  CRecordingSide& side = prepared != nullptr ? *prepared : (own = PrepareRecording(samples, count, reference.FMin()));
  CSearch search;
  const EAnalysisError searched = Search(count, reference, side, search);
  out.m_clippedSamples = search.m_location.m_clippedSamples;
  out.m_peakToNoiseDb = search.m_location.m_peakToNoiseDb;
  if (searched != EAnalysisError::None) return searched;
  const int64_t located = search.m_location.m_start;
  const int64_t start = std::max<int64_t>(0, located);
  const bool cut = search.m_cut;
  const int64_t used = search.m_used;

  const std::size_t n = TransformSize(reference.FMin());
  CBulkArray<double> yb = std::move(side.m_transform);  // it held the search: cleared below
  if (!xb) xb = CFftPlans::Buffer(n);
  if (!yb || !xb) return EAnalysisError::NoMemory;
  // The played signal's spectrum on a second core while the recording's is made.
  double playedPeak = 0.0;
  CBeside played([&] {
    ToDoubles(x, static_cast<std::size_t>(used), xb.get());
    std::fill(xb.get() + used, xb.get() + n, 0.0);  // it may have been scratch
    if (cut) FadeOut(xb.get(), used);
    CFftPlans::Forward(n, xb.get(), xb.get());
    playedPeak = CRegularisedDivision::PeakPower(n, xb.get());
  });
  // Only the sweep is kept: what comes before it (the chord) is not in the
  // reference. The transform starts where the kept part does, so the response
  // lies keepFrom samples earlier than in the recording.
  const int64_t keepFrom = std::max<int64_t>(0, start - kLeadGuard);
  const int64_t keepTo = std::min<int64_t>(count, keepFrom + static_cast<int64_t>(n) - kWrapGuard);
  // The recording stops inside the sweep (both end with the same fade), or is cut to fit.
  KeepRecording(samples, keepFrom, keepTo, n, cut || keepTo < count, yb.get());
  CFftPlans::Forward(n, yb.get(), yb.get());
  played.Join();
  out.m_fMin = reference.FMin();
  out.m_fTop = search.m_location.m_fTop;
  CRegularisedDivision::Divide(n, yb.get(), xb.get(), playedPeak, yb.get(), kRate, out.m_fMin, out.m_fTop);
  const double* h = yb.get();

  int64_t peak = start - keepFrom;             // in the transform's time
  const int64_t reach = 2 * kDecimation + 16;  // the coarse search's uncertainty
  for (int64_t i = std::max<int64_t>(keepFrom, located - reach); i <= located + reach; ++i) {
    if (std::abs(h[i - keepFrom]) > std::abs(h[peak])) peak = i - keepFrom;
  }
  return KeepResponses(h, n, peak, peak + keepFrom, reference.Rate(), out);
}

}  // namespace

EAnalysisError CSweepDeconvolver::Run(const int16_t* samples, int32_t count, double fMin, double fMax,
                                      CDeconvolution& out) {
  if (!UsableRange(fMin, fMax)) return EAnalysisError::BadRange;
  // The recording's part of the search (its transform planned on the way)
  // while the played signal is regenerated on both cores.
  CRecordingSide side;
  CBeside recording([&side, samples, count, fMin] {
    if (samples != nullptr && count >= kMinLength) side = PrepareRecording(samples, count, fMin);
  });
  // The played signal's transform buffer first serves the reference as scratch.
  CBulkArray<double> played = CFftPlans::Buffer(TransformSize(fMin));
  if (!played) return EAnalysisError::NoMemory;
  CSweepReference reference;
  if (!reference.Build(fMin, fMax, played.get())) return EAnalysisError::BadRange;
  recording.Join();
  // The whole recording's plan is made while the sweep is searched for, when
  // the second core would otherwise wait.
  CBeside planner([count, fMin] {
    if (count >= kMinLength) CFftPlans::Prepare(TransformSize(fMin), true);
  });
  return RunWith(samples, count, reference, std::move(played), &side, out);
}

EAnalysisError CSweepDeconvolver::Run(const int16_t* samples, int32_t count, const CSweepReference& reference,
                                      CDeconvolution& out) {
  return RunWith(samples, count, reference, CBulkArray<double>(), nullptr, out);
}

EAnalysisError CSweepDeconvolver::Run(const int16_t* samples, int32_t count, double fMin, double fMax,
                                      SweepReferenceCache& references, CDeconvolution& out) {
  if (!UsableRange(fMin, fMax)) return EAnalysisError::BadRange;
  const std::shared_ptr<const CSweepReference> reference = references.For(fMin, fMax);
  if (reference == nullptr) return EAnalysisError::BadRange;
  return RunWith(samples, count, *reference, CBulkArray<double>(), nullptr, out);
}

EAnalysisError CSweepDeconvolver::AgainstReference(const int16_t* microphone, const int16_t* electrical, int32_t count,
                                                   double fMax, const CDeconvolution& microphoneAlone,
                                                   const CDeconvolution& electricalAlone, CDeconvolution& out) {
  const double fMin = microphoneAlone.m_fMin;
  out = CDeconvolution{};
  const std::size_t n = TransformSize(fMin);
  // Both channels from before the earlier of the two arrivals, through the same window.
  const int64_t keepFrom =
      std::max<int64_t>(0, std::min(microphoneAlone.m_delay, electricalAlone.m_delay) - kLinearLead - kLeadGuard);
  const int64_t keepTo = std::min<int64_t>(count, keepFrom + static_cast<int64_t>(n) - kWrapGuard);
  CBulkArray<double> yb = CFftPlans::Buffer(n);
  CBulkArray<double> xb = CFftPlans::Buffer(n);
  if (!yb || !xb) return EAnalysisError::NoMemory;
  CBeside played([&] {
    KeepRecording(electrical, keepFrom, keepTo, n, true, xb.get());
    CFftPlans::Forward(n, xb.get(), xb.get());
  });
  KeepRecording(microphone, keepFrom, keepTo, n, true, yb.get());
  CFftPlans::Forward(n, yb.get(), yb.get());
  played.Join();
  out.m_fMin = fMin;
  out.m_fTop = microphoneAlone.m_fTop;  // the later arrival ends the band first
  out.m_clippedSamples = microphoneAlone.m_clippedSamples;
  CRegularisedDivision::Divide(n, yb.get(), xb.get(), CRegularisedDivision::PeakPower(n, xb.get()), yb.get(), kRate,
                               out.m_fMin, out.m_fTop);
  const double* h = yb.get();
  // The peak near the difference of the two arrivals; a microphone ahead of the
  // reference wraps to the transform's end.
  const int64_t size = static_cast<int64_t>(n);
  const int64_t expected = microphoneAlone.m_delay - electricalAlone.m_delay;
  const auto wrapped = [size](int64_t i) { return static_cast<std::size_t>((i % size + size) % size); };
  int64_t peak = expected;
  for (int64_t i = expected - kDecimation; i <= expected + kDecimation; ++i) {
    if (std::abs(h[wrapped(i)]) > std::abs(h[wrapped(peak)])) peak = i;
  }
  const EAnalysisError kept =
      KeepResponses(h, n, static_cast<int64_t>(wrapped(peak)), peak, std::log(fMax / fMin) / kSweepSamples, out);
  out.m_referenceDelay = static_cast<double>(peak) + PeakFraction(h, n, wrapped(peak));
  return kept;
}

EAnalysisError CSweepDeconvolver::Locate(const int16_t* samples, int32_t count, double fMin, double fMax,
                                         CSweepLocation& out) {
  out = CSweepLocation{};
  if (!UsableRange(fMin, fMax)) return EAnalysisError::BadRange;
  if (samples == nullptr || count < kMinLength) return EAnalysisError::TooShort;
  CRecordingSide side;
  CBeside recording([&side, samples, count, fMin] { side = PrepareRecording(samples, count, fMin, false); });
  CSweepReference reference;
  const bool built = reference.Build(fMin, fMax, nullptr, CSweepReference::EUse::Search);
  recording.Join();
  if (!built) return EAnalysisError::BadRange;
  CSearch search;
  const EAnalysisError result = Search(count, reference, side, search);
  out = search.m_location;
  return result;
}
