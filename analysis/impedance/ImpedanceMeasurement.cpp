#include "analysis/impedance/ImpedanceMeasurement.h"

#include <algorithm>
#include <cmath>

#include "analysis/CResponseBuilder.h"
#include "analysis/CSweepDeconvolver.h"
#include "analysis/CSweepReference.h"

namespace {

constexpr int kSilentPeak = 16;  // LSB: a channel this quiet holds no sweep
constexpr int kFullScale = 32767;
// The driver input reading more than the output over most of the band: a
// passive driver behind a resistor always reads less.
constexpr double kSwappedRatio = 1.05;
// The driver input matching the output this closely: nothing between them.
constexpr double kSameAsOutput = 2e-3;
constexpr double kWindowCycles = 200.0;  // periods of the lowest frequency a band's window holds
constexpr double kTaperShare = 0.25;     // of a window after the peak, faded out at its end
constexpr double kPi = 3.14159265358979323846;

int PeakOf(const int16_t* samples, int32_t count) {
  int peak = 0;
  for (int32_t i = 0; i < count; ++i)
    peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  return peak;
}

double Median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The stored part of a segment that lies in [from, to) of the recording's time.
std::vector<double> Part(const CImpulseSegment& s, int64_t start, int64_t from, int64_t to) {
  const auto first = s.m_samples.begin() + (from - start);
  return std::vector<double>(first, first + (to - from));
}

// The part through a window that keeps `lead` samples before the peak and
// `after` from it (all there is when shorter), the last share of those tapered.
std::vector<double> Tapered(const std::vector<double>& part, int32_t lead, size_t after) {
  std::vector<double> w(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(std::min(part.size(), lead + after)));
  const auto taper = static_cast<size_t>(static_cast<double>(w.size() - static_cast<size_t>(lead)) * kTaperShare);
  for (size_t i = 0; i < taper; ++i)
    w[w.size() - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(taper));
  return w;
}

// A channel's transfer function at each frequency, an octave at a time through
// a window that holds kWindowCycles periods of the octave's lowest frequency:
// everything a driver's resonances ring for, and at high frequencies far less
// of the recording's noise than the whole part holds.
void BandTransform(const std::vector<double>& part, int32_t lead, const std::vector<double>& f,
                   std::complex<double>* out) {
  for (size_t first = 0, last = 0; first < f.size(); first = last) {
    while (last < f.size() && f[last] < 2.0 * f[first])
      ++last;
    const auto after = static_cast<size_t>(std::llround(kWindowCycles / f[first] * CDeconvolution::kRate));
    CResponseBuilder::Transform(Tapered(part, lead, after), lead, f.data() + first, last - first, out + first);
  }
}

}  // namespace

EImpedanceError ImpedanceMeasurement::CheckResistor(double rOhm) {
  if (std::isnan(rOhm)) return EImpedanceError::ResistorUnset;
  if (!(rOhm > 0.0) || !std::isfinite(rOhm)) return EImpedanceError::ResistorNotPositive;
  return EImpedanceError::None;
}

double ImpedanceMeasurement::PeakDbfs(const int16_t* samples, int32_t count) {
  return 20.0 * std::log10(std::max(1, PeakOf(samples, count)) / 32768.0);
}

EImpedanceError ImpedanceMeasurement::Ratio(const JigChannels& c, EJigLoad load, ComplexCurve& ratio,
                                            EAnalysisError& detail) {
  ratio = ComplexCurve{};
  detail = EAnalysisError::None;
  const int outputPeak = PeakOf(c.m_output, c.m_count);
  const int driverPeak = PeakOf(c.m_driver, c.m_count);
  if (outputPeak < kSilentPeak) return EImpedanceError::OutputSilent;
  const bool shortedSilent = load == EJigLoad::Short && driverPeak < kSilentPeak;
  if (driverPeak < kSilentPeak && !shortedSilent) return EImpedanceError::DriverSilent;
  if (outputPeak >= kFullScale) return EImpedanceError::OutputClipped;
  if (driverPeak >= kFullScale) return EImpedanceError::DriverClipped;

  CSweepReference reference;
  if (!reference.Build(c.m_fMin, c.m_fMax)) {
    detail = EAnalysisError::BadRange;
    return EImpedanceError::OutputNoSweep;
  }
  CDeconvolution output, driver;
  detail = CSweepDeconvolver::Run(c.m_output, c.m_count, reference, output);
  if (detail != EAnalysisError::None) return EImpedanceError::OutputNoSweep;
  if (shortedSilent) {
    driver = output;  // its window; the values are not read
  } else {
    detail = CSweepDeconvolver::Run(c.m_driver, c.m_count, reference, driver);
    if (detail != EAnalysisError::None) return EImpedanceError::DriverNoSweep;
  }

  // Both transfer functions on one window of the recording's time, the
  // output's peak as the origin: the ratio keeps the delay between them.
  const int64_t outputStart = output.m_delay - output.m_linear.m_lead;
  const int64_t driverStart = driver.m_delay - driver.m_linear.m_lead;
  const int64_t from = std::max(outputStart, driverStart);
  const int64_t to = std::min(outputStart + static_cast<int64_t>(output.m_linear.m_samples.size()),
                              driverStart + static_cast<int64_t>(driver.m_linear.m_samples.size()));
  const double lo = std::max(kLowestHz, c.m_fMin);
  const double hi = std::min({kHighestHz, output.m_fTop, driver.m_fTop});
  if (to - from < output.m_linear.m_lead || !(hi > lo)) return EImpedanceError::NoCurve;
  CResponseOptions grid;
  grid.m_pointsPerOctave = kPointsPerOctave;
  ratio.m_frequency = CResponseBuilder::Grid(lo, hi, grid);
  const size_t count = ratio.m_frequency.size();
  if (count < 2) return EImpedanceError::NoCurve;
  const auto lead = static_cast<int32_t>(output.m_delay - from);
  if (lead <= 0) return EImpedanceError::NoCurve;
  std::vector<std::complex<double>> atOutput(count), atDriver(count);
  BandTransform(Part(output.m_linear, outputStart, from, to), lead, ratio.m_frequency, atOutput.data());
  BandTransform(Part(driver.m_linear, driverStart, from, to), lead, ratio.m_frequency, atDriver.data());
  ratio.m_value.resize(count);
  if (shortedSilent) return EImpedanceError::None;  // all zero
  std::vector<double> size(count), apart(count);
  for (size_t i = 0; i < count; ++i) {
    ratio.m_value[i] = atDriver[i] / atOutput[i];
    size[i] = std::abs(ratio.m_value[i]);
    apart[i] = std::abs(1.0 - ratio.m_value[i]);
  }
  if (Median(size) > kSwappedRatio) return EImpedanceError::Swapped;
  if (load != EJigLoad::Open && Median(apart) < kSameAsOutput) return EImpedanceError::DriverReadsOutput;
  return EImpedanceError::None;
}

ComplexCurve ImpedanceMeasurement::Impedance(const ComplexCurve& ratio, double rOhm) {
  ComplexCurve z;
  z.m_frequency = ratio.m_frequency;
  z.m_value.reserve(ratio.m_value.size());
  for (const std::complex<double>& rho : ratio.m_value)
    z.m_value.push_back(rOhm * rho / (1.0 - rho));
  return z;
}
