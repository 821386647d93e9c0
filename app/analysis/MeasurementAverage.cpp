#include "app/analysis/MeasurementAverage.h"

#include "app/analysis/ResponseRebuild.h"

#include <algorithm>
#include <cmath>

EAlignment MeasurementAverage::AlignmentOf(const std::vector<Member>& members) {
  if (members.empty()) return EAlignment::None;
  const Member& first = members.front();
  const bool referenced = !std::isnan(first.m_deconvolution->m_referenceDelay);
  for (const Member& m : members) {
    // A timing of another kind, another sweep or another calibration: the
    // raw impulse responses do not add up to one measurement's.
    if (std::isnan(m.m_deconvolution->m_referenceDelay) == referenced) return EAlignment::None;
    if (m.m_deconvolution->m_fMin != first.m_deconvolution->m_fMin) return EAlignment::None;
    if (m.m_calibration != first.m_calibration) return EAlignment::None;
  }
  return referenced ? EAlignment::Reference : EAlignment::FirstSweep;
}

std::shared_ptr<const CDeconvolution> MeasurementAverage::Vector(const std::vector<Member>& members,
                                                                 EAlignment alignment) {
  std::vector<CDeconvolution> in;
  std::vector<int64_t> origins;
  for (const Member& m : members) {
    in.push_back(*m.m_deconvolution);
    // Against a reference every delay is from the one electrical signal: the
    // peaks keep their places relative to the first's. Otherwise each is
    // aligned on its own delay.
    origins.push_back(alignment == EAlignment::Reference ? members.front().m_deconvolution->m_delay
                                                         : m.m_deconvolution->m_delay);
  }
  auto out = std::make_shared<CDeconvolution>();
  CResponseAverage::Vector(in, origins, *out);
  return out;
}

bool MeasurementAverage::Power(const std::vector<Member>& members, const CResponseOptions& options, bool calibrated,
                               CResponse& out) {
  // One grid for all: the band every member holds (the grid follows the band).
  double fMin = 0.0, fTop = 1e300;
  for (const Member& m : members) {
    fMin = std::max(fMin, m.m_deconvolution->m_fMin);
    fTop = std::min(fTop, m.m_deconvolution->m_fTop);
  }
  if (!(fMin < fTop)) return false;
  std::vector<CResponse> responses(members.size());
  for (size_t i = 0; i < members.size(); ++i) {
    CResponseOptions own = options;
    own.m_calibration = calibrated ? members[i].m_calibration.get() : nullptr;
    const CDeconvolution& d = *members[i].m_deconvolution;
    if (d.m_fMin == fMin && d.m_fTop == fTop) {
      ResponseRebuild::Build(d, false, own, responses[i]);
    } else {
      CDeconvolution banded = d;
      banded.m_fMin = fMin;
      banded.m_fTop = fTop;
      ResponseRebuild::Build(banded, false, own, responses[i]);
    }
  }
  return CResponseAverage::Power(responses, out);
}
