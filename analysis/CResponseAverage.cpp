/*
 * Averages several deconvolutions or responses into one. Vector shifts each sweep's linear and
 * harmonic impulse segments so their peaks line up at the given origins. It takes the mean sample
 * by sample, then adds to the peak-to-noise figure the amount the noise floor fell. Power averages
 * levels as power on shared frequencies, without alignment.
 */
#include "analysis/CResponseAverage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Floor for powers before a logarithm, so a zero gives a very low finite dB value rather than
// minus infinity.
constexpr double kTinyPower = 1e-300;

// The mean of segments, each shifted so that its aligned peak lands on the
// first's; values a segment does not store count as zero.
void AverageSegments(const std::vector<const CImpulseSegment*>& in, const std::vector<int64_t>& shifts,
                     CImpulseSegment& out) {
  // The output takes the first segment's lead and length; in must not be empty and must match
  // shifts in size.
  const CImpulseSegment& first = *in.front();
  out.m_lead = first.m_lead;
  out.m_samples.assign(first.m_samples.size(), 0.0);
  for (std::size_t k = 0; k < in.size(); ++k) {
    const CImpulseSegment& s = *in[k];
    // out[j] is at time j - lead from the aligned peak; in s that is index j - lead + s.lead + shift.
    const int64_t offset = static_cast<int64_t>(s.m_lead) - out.m_lead + shifts[k];
    for (std::size_t j = 0; j < out.m_samples.size(); ++j) {
      const int64_t at = static_cast<int64_t>(j) + offset;
      // Indices outside s add nothing but still count in the division by the number of segments.
      if (at >= 0 && at < static_cast<int64_t>(s.m_samples.size())) out.m_samples[j] += s.m_samples[at];
    }
  }
  const double scale = 1.0 / static_cast<double>(in.size());
  for (double& v : out.m_samples)
    v *= scale;
}

}  // namespace

const char* CResponseAverage::Describe(EAlignment alignment) {
  switch (alignment) {
    case EAlignment::Reference:
      return "vector average, aligned by the reference channel";
    case EAlignment::FirstSweep:
      return "vector average, aligned by the first sweep's delay";
    case EAlignment::None:
      return "power average, not time-aligned";
  }
  return "";
}

void CResponseAverage::Vector(const std::vector<CDeconvolution>& in, const std::vector<int64_t>& origins,
                              CDeconvolution& out) {
  if (in.empty() || origins.size() != in.size()) return;
  // Other fields come from the first deconvolution; fTop becomes the lowest of all and clipped
  // samples are summed.
  out = in.front();
  out.m_delay = origins.front();
  // A sweep whose peak lies a sample after its aligned place is read a sample later.
  std::vector<int64_t> shifts;
  std::vector<const CImpulseSegment*> segments;
  for (std::size_t k = 0; k < in.size(); ++k) {
    // With origin 1000 and the sweep's own delay 998, the shift is 2.
    shifts.push_back(origins[k] - in[k].m_delay);
    segments.push_back(&in[k].m_linear);
    out.m_fTop = std::min(out.m_fTop, in[k].m_fTop);
    if (k > 0) out.m_clippedSamples += in[k].m_clippedSamples;
  }
  // A harmonic's segment is kept from the same peak: the same shift holds.
  AverageSegments(segments, shifts, out.m_linear);
  for (int32_t h = 2; h <= CDeconvolution::kHarmonics; ++h) {
    for (std::size_t k = 0; k < in.size(); ++k)
      segments[k] = &in[k].m_harmonic[static_cast<std::size_t>(h)];
    AverageSegments(segments, shifts, out.m_harmonic[static_cast<std::size_t>(h)]);
  }
  // The reference delay is averaged only when the first sweep has one.
  if (!std::isnan(out.m_referenceDelay)) {
    double sum = 0.0;
    for (const CDeconvolution& d : in)
      sum += d.m_referenceDelay;
    out.m_referenceDelay = sum / static_cast<double>(in.size());
  }
  // The average's peak-to-noise is the first sweep's plus the drop in noise floor that averaging
  // achieved.
  out.m_peakToNoiseDb = in.front().m_peakToNoiseDb + NoiseFloorDropDb(in, out);
}

bool CResponseAverage::Power(const std::vector<CResponse>& in, CResponse& out) {
  if (in.empty()) return false;
  for (const CResponse& r : in) {
    // Every response must share the first's frequencies exactly and hold one level per frequency;
    // otherwise the result is false and out is left untouched.
    if (r.m_frequency != in.front().m_frequency || r.m_levelDb.size() != r.m_frequency.size()) return false;
  }
  out = in.front();
  for (std::size_t i = 0; i < out.m_levelDb.size(); ++i) {
    double power = 0.0;
    for (const CResponse& r : in)
      power += std::pow(10.0, r.m_levelDb[i] / 10.0);
    // For 0 dB and -10 dB the powers are 1 and 0.1, their mean is 0.55, and the result is about
    // -2.6 dB.
    out.m_levelDb[i] = 10.0 * std::log10(std::max(power / static_cast<double>(in.size()), kTinyPower));
  }
  for (const CResponse& r : in)
    out.m_reliableFromHz = std::max(out.m_reliableFromHz, r.m_reliableFromHz);
  return true;
}

double CResponseAverage::NoiseFloorDb(const CImpulseSegment& linear) {
  // Noise is the mean power from kNoiseFromMs after the peak to the segment's end, relative to the
  // peak sample's power. The result is 0 when the segment ends before that point.
  const auto from =
      static_cast<std::size_t>(linear.m_lead + std::lround(kNoiseFromMs * CDeconvolution::kRate / 1000.0));
  if (linear.m_samples.size() <= from) return 0.0;
  double sum = 0.0;
  for (std::size_t i = from; i < linear.m_samples.size(); ++i)
    sum += linear.m_samples[i] * linear.m_samples[i];
  const double mean = sum / static_cast<double>(linear.m_samples.size() - from);
  const double peak = linear.m_samples[static_cast<std::size_t>(linear.m_lead)];
  return 10.0 * std::log10(std::max(mean, kTinyPower) / std::max(peak * peak, kTinyPower));
}

double CResponseAverage::NoiseFloorDropDb(const std::vector<CDeconvolution>& in, const CDeconvolution& average) {
  if (in.empty()) return 0.0;
  double power = 0.0;
  for (const CDeconvolution& d : in)
    power += std::pow(10.0, NoiseFloorDb(d.m_linear) / 10.0);
  // The mean of the sweeps' floors in linear power minus the average's floor; the result is
  // positive when averaging lowered the noise.
  return 10.0 * std::log10(power / static_cast<double>(in.size())) - NoiseFloorDb(average.m_linear);
}
