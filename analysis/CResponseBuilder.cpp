/*
 * Turns a deconvolution's stored linear impulse response into a frequency response on exact,
 * log-spaced frequencies. Gated cuts and tapers the segment, Grid picks the frequencies, and
 * Transform evaluates the tapered segment at each one with Goertzel recurrences run side by side.
 * Build divides out the low edge, smooths in power, subtracts the calibration and unwraps the
 * phase. When distortion is asked for, AddDistortion reuses Build's corrected fundamental values
 * and evaluates each harmonic segment at k times the grid frequencies.
 */
#include "analysis/CResponseBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "analysis/CRegularisedDivision.h"
#include "analysis/CSweepDeconvolver.h"
#include "analysis/WideVectors.h"
#include "common/CBeside.h"
#include "common/CalibrationText.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSamplesPerMs = CDeconvolution::kRate / 1000.0;

// A segment through a Tukey-like window: opens over the first half of `lead`
// before the peak, stays flat, closes over the last quarter of `after`.
CWindowedImpulse Window(const CImpulseSegment& s, int32_t lead, int32_t after) {
  CWindowedImpulse w;
  // Both lengths are clamped to what the segment stores before and after its peak, so the copy
  // below never leaves m_samples. For example, asking for 1920 samples of lead when 960 are stored
  // gives 960.
  lead = std::min(lead, s.m_lead);
  after = std::min<int32_t>(after, static_cast<int32_t>(s.m_samples.size()) - s.m_lead);
  w.m_lead = lead;
  w.m_samples.assign(s.m_samples.begin() + (s.m_lead - lead), s.m_samples.begin() + (s.m_lead + after));
  // With lead 0 or 1, rise is 0 and the loop is skipped, so there is no division by zero. The
  // first sample's weight is 0.
  const int32_t rise = lead / 2;
  for (int32_t i = 0; i < rise; ++i) {
    w.m_samples[static_cast<size_t>(i)] *= 0.5 - 0.5 * std::cos(kPi * i / rise);
  }
  const int32_t fall = after / 4;
  for (int32_t i = 0; i < fall; ++i) {
    // Counts back from the last sample, which gets weight 0, so the segment ends at zero.
    w.m_samples[w.m_samples.size() - 1 - static_cast<size_t>(i)] *= 0.5 - 0.5 * std::cos(kPi * i / fall);
  }
  return w;
}

// Goertzel's recurrence, one multiply and two adds a sample:
// s[m] = g[m] + 2 cos(omega) s[m - 1] - s[m - 2], and after the last sample
// s[L - 1] - exp(-j omega) s[L - 2] = exp(j omega (L - 1)) sum g[m] exp(-j omega m).
// kLanes recurrences (c: their 2 cos(omega)) run side by side in vectors,
// four doubles wide where the processor has them; each lane's arithmetic is
// the same either way.
constexpr size_t kLanes = 16;
constexpr size_t kFours = kLanes / 4;

// Returns s[L-1] in s1 and s[L-2] in s2 for each of the kLanes lanes. a carries s[m-1] and b
// carries s[m-2] through the loop.
PHONO_WIDE_VECTORS void Goertzel(const double* g, size_t length, const double* c, double* s1, double* s2) {
  CFour cv[kFours], a[kFours], b[kFours];
  for (size_t v = 0; v < kFours; ++v) {
    std::memcpy(&cv[v], c + 4 * v, sizeof(CFour));
    a[v] = CFour{0.0, 0.0, 0.0, 0.0};
    b[v] = a[v];
  }
  for (size_t m = 0; m < length; ++m) {
    const double x = g[m];
#pragma GCC unroll 4
    for (size_t v = 0; v < kFours; ++v) {
      const CFour s0 = x + cv[v] * a[v] - b[v];
      b[v] = a[v];
      a[v] = s0;
    }
  }
  for (size_t v = 0; v < kFours; ++v) {
    std::memcpy(s1 + 4 * v, &a[v], sizeof(CFour));
    std::memcpy(s2 + 4 * v, &b[v], sizeof(CFour));
  }
}

}  // namespace

CWindowedImpulse CResponseBuilder::Gated(const CDeconvolution& d, double gateMs) {
  if (gateMs <= 0.0) {
    // When ungated, the whole stored lead is kept, plus kUngatedMs after the peak or less if less
    // is stored.
    return Window(d.m_linear, d.m_linear.m_lead, static_cast<int32_t>(CResponseBuilder::kUngatedMs * kSamplesPerMs));
  }
  // The lead is min(1 ms, gate/4). A 2 ms gate opens 0.5 ms before the peak, and a 10 ms gate
  // opens 1 ms before it.
  const double leadMs = CResponseBuilder::GateLeadMs(gateMs);
  return Window(d.m_linear, static_cast<int32_t>(std::lround(leadMs * kSamplesPerMs)),
                static_cast<int32_t>(std::lround(gateMs * kSamplesPerMs)));
}

namespace {

double Correction(const CCalibrationPoints* calibration, double f) {
  // 0 dB without a calibration, so the level passes unchanged.
  return calibration != nullptr ? calibration->LevelAtFrequency(f) : 0.0;
}

void AddDistortion(const CDeconvolution& d, const CResponseOptions& options,
                   const std::vector<std::complex<double>>& fundamental, CResponse& out) {
  // The points whose second harmonic lies within the response.
  size_t points = 0;
  // The grid ascends, so counting stops at the first point whose second harmonic is past m_fTop.
  // With an m_fTop of 20000 Hz, points go up to 10000 Hz.
  while (points < out.m_frequency.size() && 2 * out.m_frequency[points] <= d.m_fTop)
    ++points;
  // Each harmonic's values at k f for those points, in one pass of the
  // recurrence over its windowed segment (points above the response: none).
  std::array<std::vector<std::complex<double>>, CDeconvolution::kHarmonics + 1> value;
  for (int32_t k = 2; k <= CDeconvolution::kHarmonics; ++k) {
    const CImpulseSegment& s = d.m_harmonic[static_cast<size_t>(k)];
    // The whole stored segment is used, so only Window's fades shape it.
    const CWindowedImpulse w = Window(s, s.m_lead, static_cast<int32_t>(s.m_samples.size()) - s.m_lead);
    std::vector<double> fk;
    // Each harmonic gets a prefix of the points, which is shorter for higher k. With an m_fTop of
    // 20000 Hz, h3 stops at the last point at or below 6667 Hz.
    for (size_t i = 0; i < points && k * out.m_frequency[i] <= d.m_fTop; ++i)
      fk.push_back(k * out.m_frequency[i]);
    value[static_cast<size_t>(k)].resize(fk.size());
    CResponseBuilder::Transform(w.m_samples, w.m_lead, fk.data(), fk.size(), value[static_cast<size_t>(k)].data());
  }
  for (size_t i = 0; i < points; ++i) {
    const double f = out.m_frequency[i];
    CDistortionPoint p;
    p.m_frequency = f;
    // fundamental holds Build's values, already divided by the low edge, so base is the calibrated
    // fundamental level.
    const double base = 20.0 * std::log10(std::abs(fundamental[i])) - Correction(options.m_calibration, f);
    p.m_fundamentalDb = base;
    double sum = 0.0;
    for (int32_t k = 2; k <= CDeconvolution::kHarmonics; ++k) {
      double& dbc = p.m_harmonicDbc[static_cast<size_t>(k - 2)];
      const double fk = k * f;
      const std::vector<std::complex<double>>& values = value[static_cast<size_t>(k)];
      // A point past this harmonic's prefix gets NaN and adds nothing to the THD sum.
      if (i >= values.size()) {
        dbc = std::numeric_limits<double>::quiet_NaN();
        continue;
      }
      const std::complex<double> corrected = values[i] / CRegularisedDivision::LowEdge(fk, d.m_fMin);
      const double level = 20.0 * std::log10(std::abs(corrected));
      dbc = level - Correction(options.m_calibration, fk) - base;
      sum += std::pow(10.0, dbc / 10.0);
    }
    // THD is 100 times the square root of the summed power ratios. A single h2 at -40 dBc gives
    // 1e-4, whose root is 0.01, so THD is 1%.
    p.m_thdPercent = 100.0 * std::sqrt(sum);
    out.m_distortion.push_back(p);
  }
}

}  // namespace

std::vector<double> CResponseBuilder::Grid(double fMin, double fTop, const CResponseOptions& options) {
  std::vector<double> grid;
  // Gives m_points values running geometrically from fMin to fTop, with both ends included. With 3
  // points from 20 Hz to 20000 Hz, the grid is 20, 632.5 and 20000 Hz.
  if (options.m_points > 1) {
    for (int32_t i = 0; i < options.m_points; ++i) {
      grid.push_back(fMin * std::pow(fTop / fMin, static_cast<double>(i) / (options.m_points - 1)));
    }
    return grid;
  }
  const int32_t ppo = std::max(1, options.m_pointsPerOctave);
  // The 1e-9 keeps a top that lies exactly on a step from being lost to rounding. With 20 Hz to
  // 20000 Hz at 48 per octave, 9.966 octaves times 48 is 478.4, so last is 478 and the top point
  // is about 19.9 kHz.
  const int32_t last = static_cast<int32_t>(std::floor(std::log2(fTop / fMin) * ppo + 1e-9));
  for (int32_t i = 0; i <= last; ++i) {
    grid.push_back(fMin * std::exp2(static_cast<double>(i) / ppo));
  }
  return grid;
}

void CResponseBuilder::Transform(const std::vector<double>& g, int32_t lead, const double* f, size_t count,
                                 std::complex<double>* out) {
  const size_t length = g.size();
  // Groups of lanes are independent: they are shared with a second core.
  CBeside::Share((count + kLanes - 1) / kLanes, 1, [&](size_t group, size_t) {
    const size_t first = group * kLanes;
    const size_t lanes = std::min(kLanes, count - first);
    // c is zeroed so the unused lanes of a partial group run on defined values. Their outputs are
    // never read.
    double c[kLanes] = {}, s1[kLanes], s2[kLanes];
    for (size_t l = 0; l < lanes; ++l)
      c[l] = 2.0 * std::cos(2.0 * kPi * f[first + l] / CDeconvolution::kRate);
    Goertzel(g.data(), length, c, s1, s2);
    // The time origin moves from the last sample to the peak.
    for (size_t l = 0; l < lanes; ++l) {
      const double omega = 2.0 * kPi * f[first + l] / CDeconvolution::kRate;
      const std::complex<double> sum = s1[l] - std::polar(1.0, -omega) * s2[l];
      // Multiplying by exp(j omega (lead - L + 1)) turns the sum into one over g[m] exp(-j omega
      // (m - lead)), which puts the time origin at the peak. That is why the phase carries no
      // delay.
      out[first + l] = sum * std::polar(1.0, omega * (static_cast<double>(lead) - static_cast<double>(length) + 1.0));
    }
  });
}

std::vector<double> CResponseBuilder::Levels(const std::vector<double>& g, int32_t lead,
                                             const std::vector<double>& frequency, double fMin,
                                             const CCalibrationPoints* calibration) {
  std::vector<std::complex<double>> values(frequency.size());
  Transform(g, lead, frequency.data(), frequency.size(), values.data());
  std::vector<double> out(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const double f = frequency[i];
    // Unlike Build, the magnitude is taken per frequency with no smoothing.
    out[i] =
        20.0 * std::log10(std::abs(values[i] / CRegularisedDivision::LowEdge(f, fMin))) - Correction(calibration, f);
  }
  return out;
}

std::vector<double> CResponseBuilder::Smooth(const std::vector<double>& frequency, const std::vector<double>& power,
                                             int32_t fraction) {
  if (fraction <= 0) return power;
  // For example, a fraction of 3 averages the power within 1/6 octave either side, about 0.891 to
  // 1.122 times f.
  const double half = 0.5 / fraction;  // octaves each side
  std::vector<double> out(power.size());
  size_t lo = 0;
  size_t hi = 0;
  double sum = 0.0;
  for (size_t i = 0; i < power.size(); ++i) {
    const double f = frequency[i];
    // Assumes frequency ascends, so lo and hi only move forward and the whole pass is linear. The
    // window always holds i itself, so hi - lo is at least 1. The 1e-12 tolerance counts points
    // that lie exactly on an edge.
    while (hi < power.size() && std::log2(frequency[hi] / f) <= half + 1e-12)
      sum += power[hi++];
    while (std::log2(f / frequency[lo]) > half + 1e-12)
      sum -= power[lo++];
    out[i] = sum / static_cast<double>(hi - lo);
  }
  return out;
}

std::vector<double> CResponseBuilder::Impulse(const CDeconvolution& d, double gateMs, int32_t lead, int32_t length) {
  const CWindowedImpulse w = Gated(d, gateMs);
  std::vector<double> out(static_cast<size_t>(std::max(0, length)), 0.0);
  for (int32_t i = 0; i < length; ++i) {
    // Output i takes gated sample i - lead + w.m_lead, so the peak lands at out[lead]. A negative
    // length gives an empty vector.
    const int32_t at = i - lead + w.m_lead;
    if (at >= 0 && at < static_cast<int32_t>(w.m_samples.size()))
      out[static_cast<size_t>(i)] = w.m_samples[static_cast<size_t>(at)];
  }
  return out;
}

std::vector<double> CResponseBuilder::ImpulseFile(const CDeconvolution& d, double gateMs, double lengthMs) {
  // The peak sits kIrOffsetMs into the file, with the sample count truncated rather than rounded.
  return Impulse(d, gateMs, static_cast<int32_t>(kIrOffsetMs * kSamplesPerMs),
                 static_cast<int32_t>(std::lround(lengthMs * kSamplesPerMs)));
}

void CResponseBuilder::Build(const CDeconvolution& d, const CResponseOptions& options, CResponse& out) {
  out = CResponse{};
  out.m_delay = d.m_delay;
  const double gateMs = options.m_gateMs > 0.0 ? options.m_gateMs : kUngatedMs;
  // A gate of T ms resolves nothing below 1000/T Hz. A 5 ms gate gives 200 Hz, while ungated (500
  // ms) gives 2 Hz, so fMin usually governs.
  out.m_reliableFromHz = std::max(d.m_fMin, 1000.0 / gateMs);
  out.m_frequency = Grid(d.m_fMin, d.m_fTop, options);
  const CWindowedImpulse w = Gated(d, options.m_gateMs);
  std::vector<std::complex<double>> values(out.m_frequency.size());
  std::vector<double> power(values.size());
  Transform(w.m_samples, w.m_lead, out.m_frequency.data(), values.size(), values.data());
  for (size_t i = 0; i < values.size(); ++i) {
    // Dividing in place means AddDistortion's fundamental carries the same low-edge correction as
    // the harmonics.
    values[i] /= CRegularisedDivision::LowEdge(out.m_frequency[i], d.m_fMin);
    // Smoothing works on power, and the level comes from the smoothed power. The phase is taken
    // from the unsmoothed values.
    power[i] = std::norm(values[i]);
  }
  const std::vector<double> smoothed = Smooth(out.m_frequency, power, options.m_smoothing);
  out.m_levelDb.resize(values.size());
  out.m_phaseDeg.resize(values.size());
  double previous = 0.0;
  for (size_t i = 0; i < values.size(); ++i) {
    out.m_levelDb[i] = 10.0 * std::log10(smoothed[i]) - Correction(options.m_calibration, out.m_frequency[i]);
    double phase = std::arg(values[i]) * 180.0 / kPi;
    // Each step is held within ±180 degrees of the previous one. With a previous 170 and a raw
    // -175, the difference -345 rounds to -1 turn, which gives 185.
    if (i > 0) phase -= 360.0 * std::round((phase - previous) / 360.0);
    out.m_phaseDeg[i] = phase;
    previous = phase;
  }
  if (options.m_distortion) AddDistortion(d, options, values, out);
}
