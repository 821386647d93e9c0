#include "audio/CHealthWarnings.h"

#include <cmath>
#include <cstdio>

#include "audio/CMeasurementHealth.h"
#include "audio/MeasurementCore.h"
#include "audio/MeasurementSignal.h"
#include "curve/ResponseCurve.h"

namespace {

constexpr double kPointSeconds = static_cast<double>(MeasurementCore::kBlockLength) / MeasurementSignal::kRate;
constexpr double kKilo = 1000.0;

std::string Hertz(double f) {
  char text[32];
  if (f < kKilo) {
    std::snprintf(text, sizeof text, "%.0f Hz", f);
  } else {
    std::snprintf(text, sizeof text, "%.1f kHz", f / kKilo);
  }
  return text;
}

}  // namespace

double CHealthWarnings::PointFrequency(double fMin, double fMax, int32_t point) {
  const int32_t steps = ResponseCurve::kMaxPoints - 1;
  const int32_t k = point < 0 ? 0 : (point > steps ? steps : point);
  return ResponseCurve::PointFrequency(fMin, fMax, k);
}

std::string CHealthWarnings::Dropout(const CMeasurementHealth& health, double fMin, double fMax) {
  const int32_t count = health.Dropouts();
  if (count == 0) {
    return {};
  }
  const int32_t point = health.FirstDropoutPoint();
  char text[160];
  std::snprintf(text, sizeof text, "Audio dropout at %.1f s (\u2248 %s)", point * kPointSeconds,
                Hertz(PointFrequency(fMin, fMax, point)).c_str());
  std::string warning = text;
  if (count > 1) {
    warning += " and " + std::to_string(count - 1) + " more";
  }
  return warning + ": repeat the measurement";
}

std::string CHealthWarnings::Clipping(const CMeasurementHealth& health, double fMin, double fMax) {
  if (health.ClippedSamples() == 0) {
    return {};
  }
  const std::string from = Hertz(PointFrequency(fMin, fMax, health.FirstClippedPoint()));
  const std::string to = Hertz(PointFrequency(fMin, fMax, health.LastClippedPoint()));
  const std::string range = from == to ? "at " + from : "from " + from + " to " + to;
  return "Input clipped " + range + " (" + std::to_string(health.ClippedSamples()) +
         " samples): lower the input gain or the output level";
}
