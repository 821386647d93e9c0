#include "analysis/CSweepDeconvolver.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

#include "analysis/CFftPlans.h"
#include "analysis/CSweepReference.h"

namespace {

constexpr int32_t kRate = CDeconvolution::kRate;
constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kDecimation = 16;          // the coarse search runs at 3 kHz
constexpr double kLocateTopHz = 1000.0;      // and looks at the sweep below this
constexpr int32_t kLeadGuard = 2400;         // recording kept before the located sweep
constexpr int32_t kStartFade = 480;          // fade-in of the kept recording
constexpr int32_t kEndFade = 1024;           // fade-out of a recording cut before the sweep ends
constexpr int32_t kEndGuard = 480;           // the response is reported up to the sweep here before the cut
constexpr int32_t kWrapGuard = 12000;        // room after the recording for the response's decay
constexpr int32_t kMaxMissing = kRate / 2;   // sweep allowed missing at its end
constexpr int32_t kLinearLead = kRate / 50;  // kept before the peak: 20 ms
constexpr int32_t kLinearLength = kRate;     // kept after the peak: 1 s
constexpr int32_t kHarmonicLead = kRate / 200;
constexpr int32_t kHarmonicLength = kRate / 10;
constexpr double kRegularisation = 1e-10;  // of the reference's peak power, inside the band
constexpr int kSilentPeak = 4;             // LSB: below this the recording holds nothing
constexpr int kFullScale = 32767;
constexpr int32_t kMinLength = 2 * kRate;  // shorter than this holds no sweep worth a search

// Work on a second core until Join; done at once on this thread when no
// thread can be started.
class CBeside {
 public:
  template <typename Work>
  explicit CBeside(Work work) {
    try {
      m_thread = std::thread(work);
    } catch (const std::system_error&) {
      work();
    }
  }
  CBeside(const CBeside&) = delete;
  CBeside& operator=(const CBeside&) = delete;
  ~CBeside() { Join(); }
  void Join() {
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  std::thread m_thread;
};

// The causal low edge, a fourth-order Butterworth high pass at half the start
// frequency, as parts: (m_re - j m_im) m_num / m_den. With p = j u it is
// p^4 / (p^4 + a1 p^3 + a2 p^2 + a1 p + 1), written out in reals.
struct CEdge {
  double m_re, m_im, m_num, m_den;
};

CEdge Edge(double f, double fMin) {
  constexpr double a1 = 2.6131259297527530, a2 = 3.4142135623730950;
  const double u = f / (fMin / 2);
  const double u2 = u * u;
  const double re = u2 * u2 - a2 * u2 + 1.0;
  const double im = a1 * u * (1.0 - u2);
  return {re, im, u2 * u2, re * re + im * im};
}

// The weight of the band: 1 from lo / 2 up to hi; below, a raised cosine over
// one octave (in log frequency); above hi a raised cosine up to min(top, 1.26 hi).
// The low side is shaped mostly by the causal LowEdge filter, so the impulse
// response does not ring ahead of its peak.
double BandWeight(double f, double lo, double hi, double top) {
  const double floor = lo / 2;
  if (f >= floor && f <= hi) return 1.0;
  if (f < floor) {
    if (f <= floor / 2) return 0.0;
    const double t = std::log2(f / (floor / 2));
    return 0.5 - 0.5 * std::cos(kPi * t);
  }
  const double end = std::min(top, hi * 1.26);
  if (f >= end) return 0.0;
  return 0.5 + 0.5 * std::cos(kPi * (f - hi) / (end - hi));
}

// The spectrum of y becomes that of the deconvolution of y by x over the band:
// W B Y conj(X) / (|X|^2 + eps) / n, on the n / 2 + 1 bins of a transform of size n.
void Divide(std::size_t n, std::complex<double>* ys, const std::complex<double>* xs, double rate, double lo,
            double hi) {
  const std::size_t bins = n / 2 + 1;
  double peak = 0.0;
  for (std::size_t k = 0; k < bins; ++k)
    peak = std::max(peak, std::norm(xs[k]));
  const double binHz = rate / static_cast<double>(n);
  const double scale = 1.0 / static_cast<double>(n);
  for (std::size_t k = 0; k < bins; ++k) {
    const double f = static_cast<double>(k) * binHz;
    const double w = BandWeight(f, lo, hi, rate / 2);
    if (w <= 0.0) {
      ys[k] = 0.0;
      continue;
    }
    // Outside the band the division is held down as the weight falls.
    const double xr = xs[k].real(), xi = xs[k].imag();
    const double power = xr * xr + xi * xi;
    const CEdge e = Edge(f, lo);
    // w conj(X) B / (|X|^2 + eps) / n with one division a bin.
    const double gain = w * scale * e.m_num / ((power + peak * (kRegularisation + (1.0 - w))) * e.m_den);
    const double cr = gain * (xr * e.m_re - xi * e.m_im);
    const double ci = -gain * (xr * e.m_im + xi * e.m_re);
    const double yr = ys[k].real(), yi = ys[k].imag();
    ys[k] = {yr * cr - yi * ci, yr * ci + yi * cr};
  }
}

// y becomes the deconvolution of y by x over the band (x is kept).
// False when memory is refused.
bool Deconvolve(std::size_t n, double* y, const double* x, double rate, double lo, double hi) {
  CBulkArray<double> yBins = CFftPlans::Buffer(n);
  CBulkArray<double> xBins = CFftPlans::Buffer(n);
  if (!yBins || !xBins) return false;
  CFftPlans::Forward(n, y, yBins.get());
  CFftPlans::Forward(n, x, xBins.get());
  Divide(n, CFftPlans::Bins(yBins.get()), CFftPlans::Bins(xBins.get()), rate, lo, hi);
  CFftPlans::Inverse(n, yBins.get(), y);
  return true;
}

// Averages of kDecimation values, from `from` on.
template <typename T>
void Decimate(const T* v, std::size_t count, double* out) {
  for (std::size_t i = 0; i < count / kDecimation; ++i) {
    double sum = 0.0;
    for (int32_t j = 0; j < kDecimation; ++j)
      sum += v[i * kDecimation + j];
    out[i] = sum / kDecimation;
  }
}

double RmsOver(const double* h, std::size_t n, int64_t from, int64_t to) {
  const int64_t size = static_cast<int64_t>(n);
  double sum = 0.0;
  for (int64_t i = from; i < to; ++i) {
    const double v = h[((i % size) + size) % size];
    sum += v * v;
  }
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

struct CLocated {
  bool m_ok = false;  // false: no memory
  int64_t m_start = 0;
  double m_peakToNoiseDb = 0.0;
};

// Where the sweep part starts in the recording, to within a few samples: a
// deconvolution at a low rate over the sweep's lower frequencies.
CLocated LocateSweep(const int16_t* y, int32_t count, const CSweepReference& reference) {
  CLocated located;
  const std::size_t yd = static_cast<std::size_t>(count) / kDecimation;
  const std::size_t n = LocateSize(count, reference.FMin());
  CBulkArray<double> yb = CFftPlans::Buffer(n);
  CBulkArray<double> xb = CFftPlans::Buffer(n);
  if (!yb || !xb) return located;
  Decimate(y, static_cast<std::size_t>(count), yb.get());
  Decimate(reference.Samples(), reference.Size(), xb.get());
  const double rate = static_cast<double>(kRate) / kDecimation;
  if (!Deconvolve(n, yb.get(), xb.get(), rate, reference.FMin(), std::min(reference.FMax(), kLocateTopHz))) {
    return located;
  }
  const double* h = yb.get();
  std::size_t best = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (std::abs(h[i]) > std::abs(h[best])) best = i;
  }
  // Lags past the recording are the negative ones, wrapped.
  const int64_t lag = best < yd ? static_cast<int64_t>(best) : static_cast<int64_t>(best) - static_cast<int64_t>(n);
  located.m_ok = true;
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
  out.m_samples.resize(static_cast<std::size_t>(lead + length));
  const int64_t size = static_cast<int64_t>(n);
  for (int64_t i = 0; i < lead + length; ++i) {
    const int64_t at = ((peak - lead + i) % size + size) % size;
    out.m_samples[static_cast<std::size_t>(i)] = h[at];
  }
}

}  // namespace

EAnalysisError CSweepDeconvolver::Run(const int16_t* samples, int32_t count, double fMin, double fMax,
                                      CDeconvolution& out) {
  if (!(fMin > 0.0) || !(fMax > fMin) || fMax > kRate / 2) return EAnalysisError::BadRange;
  // The transforms' plans are made while the played signal is regenerated:
  // the coarse search's first, so that the search can run while the plans of
  // the size a whole recording needs are still being made.
  CBeside planner([count, fMin] {
    if (count < kMinLength) return;
    CFftPlans::Prepare(LocateSize(count, fMin));
    CFftPlans::Prepare(TransformSize(fMin));
  });
  CSweepReference reference;
  if (!reference.Build(fMin, fMax)) return EAnalysisError::BadRange;
  return Run(samples, count, reference, out);
}

EAnalysisError CSweepDeconvolver::Run(const int16_t* samples, int32_t count, const CSweepReference& reference,
                                      CDeconvolution& out) {
  out = CDeconvolution{};
  const int16_t* x = reference.Samples();
  const int32_t sweepEnd = reference.LeadIn() + reference.SweepLength();
  if (samples == nullptr || count < kMinLength) return EAnalysisError::TooShort;

  int peakSample = 0;
  int32_t atFullScale = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int v = std::abs(static_cast<int>(samples[i]));
    peakSample = std::max(peakSample, v);
    atFullScale += v >= kFullScale ? 1 : 0;
  }
  if (peakSample < kSilentPeak) return EAnalysisError::Silent;
  out.m_clippedSamples = atFullScale;
  if (atFullScale > kClippedShare * reference.SweepLength()) return EAnalysisError::Clipped;

  const CLocated coarse = LocateSweep(samples, count, reference);
  if (!coarse.m_ok) return EAnalysisError::NoMemory;
  out.m_peakToNoiseDb = coarse.m_peakToNoiseDb;
  if (!(coarse.m_peakToNoiseDb >= kMinPeakToNoiseDb)) return EAnalysisError::NoSweep;
  const int64_t located = coarse.m_start;
  if (located < -kDecimation) return EAnalysisError::StartsLate;
  const int64_t start = std::max<int64_t>(0, located);
  const int64_t available = count - start;  // reference samples the recording covers
  if (available < sweepEnd - kMaxMissing) return EAnalysisError::Truncated;
  const bool cut = available < static_cast<int64_t>(reference.Size());
  const int64_t used = cut ? available : static_cast<int64_t>(reference.Size());

  const std::size_t n = TransformSize(reference.FMin());
  CBulkArray<double> yb = CFftPlans::Buffer(n);
  CBulkArray<double> xb = CFftPlans::Buffer(n);
  CBulkArray<double> yBins = CFftPlans::Buffer(n);
  CBulkArray<double> xBins = CFftPlans::Buffer(n);
  if (!yb || !xb || !yBins || !xBins) return EAnalysisError::NoMemory;
  // The played signal's spectrum on a second core while the recording's is made.
  CBeside played([&] {
    std::copy(x, x + used, xb.get());
    if (cut) FadeOut(xb.get(), used);
    CFftPlans::Forward(n, xb.get(), xBins.get());
  });
  // Only the sweep is kept: what comes before it (the chord) is not in the
  // reference. The transform starts where the kept part does, so the response
  // lies keepFrom samples earlier than in the recording.
  const int64_t keepFrom = std::max<int64_t>(0, start - kLeadGuard);
  const int64_t keepTo = std::min<int64_t>(count, keepFrom + static_cast<int64_t>(n) - kWrapGuard);
  for (int64_t i = keepFrom; i < keepTo; ++i) {
    const double rise = std::min(1.0, static_cast<double>(i - keepFrom) / kStartFade);
    yb[static_cast<std::size_t>(i - keepFrom)] = samples[i] * (rise < 1.0 ? 0.5 - 0.5 * std::cos(kPi * rise) : 1.0);
  }
  // The recording stops inside the sweep (both end with the same fade), or is cut to fit.
  if (cut || keepTo < count) FadeOut(yb.get(), keepTo - keepFrom);
  CFftPlans::Forward(n, yb.get(), yBins.get());
  played.Join();
  out.m_fMin = reference.FMin();
  out.m_fTop = cut ? std::min(reference.FMax(), reference.FrequencyAt(static_cast<double>(used - kEndFade - kEndGuard)))
                   : reference.FMax();
  Divide(n, CFftPlans::Bins(yBins.get()), CFftPlans::Bins(xBins.get()), kRate, out.m_fMin, out.m_fTop);
  CFftPlans::Inverse(n, yBins.get(), yb.get());
  const double* h = yb.get();

  int64_t peak = start - keepFrom;             // in the transform's time
  const int64_t reach = 2 * kDecimation + 16;  // the coarse search's uncertainty
  for (int64_t i = std::max<int64_t>(keepFrom, located - reach); i <= located + reach; ++i) {
    if (std::abs(h[i - keepFrom]) > std::abs(h[peak])) peak = i - keepFrom;
  }
  const double r = reference.Rate();
  out.m_peakToNoiseDb = PeakToNoiseDb(h, n, peak, r);
  if (!(out.m_peakToNoiseDb >= kMinPeakToNoiseDb)) return EAnalysisError::NoSweep;
  out.m_delay = peak + keepFrom;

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

std::complex<double> CSweepDeconvolver::LowEdge(double f, double fMin) {
  const CEdge e = Edge(f, fMin);
  const double scale = e.m_num / e.m_den;
  return {e.m_re * scale, -e.m_im * scale};
}
