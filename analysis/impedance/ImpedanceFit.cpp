#include "analysis/impedance/ImpedanceFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace {

// ln Re, ln fs, ln Qms, ln Qes, Le in mH, and for the semi-inductance ln L2 in mH, ln R2.
constexpr int kParameters = 7;
constexpr int kLumped = 5;  // the parameters without the semi-inductance
using Vector = std::array<double, kParameters>;
constexpr double kMilli = 1e-3;
constexpr double kLowestPeak = 1.2;    // a resonance lifts Re(Z) at least this far above Re
constexpr double kPeakShare = 0.2;     // a second peak this large beside the first is a box's
constexpr int32_t kPeakReach = 16;     // points each side a peak stands above (a third of an octave)
constexpr double kPeakBandTop = 0.25;  // resonances are looked for below this part of the curve's top
constexpr int kMaxIterations = 200;
constexpr double kStep = 1e-6;
// The semi-inductance is kept when it leaves at most this share of the plain
// inductance's misfit: a pure inductance is not improved on by noise alone.
constexpr double kSemiGain = 0.7;
constexpr double kSemiCornerShare = 0.25;  // R2 starts where L2 would corner at this part of the curve's top

DriverParameters ToDriver(const Vector& v, int last) {
  DriverParameters d;
  d.m_reOhm = std::exp(v[0]);
  d.m_fsHz = std::exp(v[1]);
  d.m_qms = std::exp(v[2]);
  d.m_qes = std::exp(v[3]);
  d.m_leHenry = v[4] * kMilli;
  if (last > kLumped) {
    d.m_l2Henry = std::exp(v[5]) * kMilli;
    d.m_r2Ohm = std::exp(v[6]);
  }
  return d;
}

// The relative misfit at every point, real and imaginary parts in turn.
std::vector<double> Misfit(const ComplexCurve& z, const Vector& v, int last) {
  const DriverParameters d = ToDriver(v, last);
  std::vector<double> r;
  r.reserve(2 * z.m_value.size());
  for (size_t i = 0; i < z.m_value.size(); ++i) {
    const std::complex<double> e =
        (DriverModel::Impedance(d, z.m_frequency[i]) - z.m_value[i]) / std::abs(z.m_value[i]);
    r.push_back(e.real());
    r.push_back(e.imag());
  }
  return r;
}

double SumOfSquares(const std::vector<double>& r) {
  double sum = 0.0;
  for (const double x : r)
    sum += x * x;
  return sum;
}

// Solves a x = b for the free parameters (Gaussian elimination with pivoting); false when singular.
bool Solve(std::array<Vector, kParameters> a, Vector b, int first, int last, Vector& x) {
  for (int c = first; c < last; ++c) {
    int pivot = c;
    for (int r = c + 1; r < last; ++r) {
      if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
    }
    if (!(std::abs(a[pivot][c]) > 0.0)) return false;
    std::swap(a[c], a[pivot]);
    std::swap(b[c], b[pivot]);
    for (int r = c + 1; r < last; ++r) {
      const double k = a[r][c] / a[c][c];
      for (int j = c; j < last; ++j)
        a[r][j] -= k * a[c][j];
      b[r] -= k * b[c];
    }
  }
  for (int c = last - 1; c >= first; --c) {
    double sum = b[c];
    for (int j = c + 1; j < last; ++j)
      sum -= a[c][j] * x[j];
    x[c] = sum / a[c][c];
  }
  return true;
}

// Levenberg-Marquardt from `v` over the parameters in [first, last); the others stay as they are.
Vector Refine(const ComplexCurve& z, Vector v, int first, int last) {
  std::vector<double> r = Misfit(z, v, last);
  double cost = SumOfSquares(r);
  double lambda = 1e-3;
  for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
    std::array<std::vector<double>, kParameters> jacobian;
    for (int p = first; p < last; ++p) {
      Vector moved = v;
      const double h = kStep * std::max(1.0, std::abs(v[p]));
      moved[p] += h;
      jacobian[p] = Misfit(z, moved, last);
      for (size_t i = 0; i < r.size(); ++i)
        jacobian[p][i] = (jacobian[p][i] - r[i]) / h;
    }
    std::array<Vector, kParameters> normal{};
    Vector gradient{};
    for (int p = first; p < last; ++p) {
      for (int q = first; q < last; ++q) {
        for (size_t i = 0; i < r.size(); ++i)
          normal[p][q] += jacobian[p][i] * jacobian[q][i];
      }
      for (size_t i = 0; i < r.size(); ++i)
        gradient[p] -= jacobian[p][i] * r[i];
    }
    bool improved = false;
    while (lambda < 1e12) {
      std::array<Vector, kParameters> damped = normal;
      for (int p = first; p < last; ++p)
        damped[p][p] *= 1.0 + lambda;
      Vector step{};
      if (!Solve(damped, gradient, first, last, step)) break;
      Vector trial = v;
      for (int p = first; p < last; ++p)
        trial[p] += step[p];
      const std::vector<double> trialMisfit = Misfit(z, trial, last);
      const double trialCost = SumOfSquares(trialMisfit);
      if (trialCost < cost) {
        const bool converged = cost - trialCost < 1e-12 * cost;
        v = trial;
        r = trialMisfit;
        cost = trialCost;
        lambda = std::max(lambda / 10.0, 1e-12);
        improved = !converged;
        break;
      }
      lambda *= 10.0;
    }
    if (!improved) break;
  }
  return v;
}

// The first point of the curve where the real part crosses `level`, walking
// from `from` by `step`; NaN when it never does.
double Crossing(const ComplexCurve& z, size_t from, int step, double level) {
  for (auto i = static_cast<int64_t>(from); i + step >= 0 && i + step < static_cast<int64_t>(z.m_value.size());
       i += step) {
    const double a = z.m_value[static_cast<size_t>(i)].real(), b = z.m_value[static_cast<size_t>(i + step)].real();
    if (b <= level && a > level) {
      const double t = (a - level) / (a - b);
      const double fa = z.m_frequency[static_cast<size_t>(i)], fb = z.m_frequency[static_cast<size_t>(i + step)];
      return fa * std::pow(fb / fa, t);
    }
  }
  return std::nan("");
}

}  // namespace

EImpedanceError ImpedanceFit::Fit(const ComplexCurve& z, double typedReOhm, ThieleSmall& out) {
  out = ThieleSmall{};
  const size_t count = z.m_value.size();
  if (count < 2 * kPeakReach) return EImpedanceError::NoCurve;
  // The resonances: where the real part peaks above its neighbours a third of
  // an octave each side (the coil's inductance adds none to it; its losses
  // raise it towards high frequencies, but steadily, with no peak).
  const double bandTop = z.m_frequency.back() * kPeakBandTop;
  const auto real = [&z](size_t i) { return z.m_value[i].real(); };
  std::vector<size_t> tops;
  for (size_t i = 1; i + 1 < count && z.m_frequency[i] <= bandTop; ++i) {
    bool top = true;
    for (size_t j = i > kPeakReach ? i - kPeakReach : 0; top && j <= std::min(count - 1, i + kPeakReach); ++j)
      top = j == i || real(j) < real(i);
    if (top) tops.push_back(i);
  }
  double reLow = real(0);
  for (size_t i = 0; i < count; ++i)
    reLow = std::min(reLow, real(i));
  const bool typed = !std::isnan(typedReOhm);
  const double re = typed ? typedReOhm : reLow;
  if (tops.empty() || !(re > 0.0)) return EImpedanceError::NoResonance;
  const size_t peak =
      *std::max_element(tops.begin(), tops.end(), [&real](size_t a, size_t b) { return real(a) < real(b); });
  const double rMax = real(peak);
  if (!(rMax > kLowestPeak * re)) return EImpedanceError::NoResonance;
  // A second resonance of its own: a vented box.
  for (const size_t i : tops) {
    if (i != peak && real(i) - re > kPeakShare * (rMax - re)) return EImpedanceError::TwoResonances;
  }
  // The three-point estimates: fs, the half-power width of the motional peak, its height.
  const double fs = z.m_frequency[peak];
  const double half = re + (rMax - re) / 2.0;
  // A side that never falls to half (the coil's losses lift the top) mirrors the other on the log axis.
  double below = Crossing(z, peak, -1, half), above = Crossing(z, peak, 1, half);
  if (std::isnan(below)) below = std::isnan(above) ? fs / 2.0 : fs * fs / above;
  if (std::isnan(above)) above = fs * fs / below;
  const double width = above - below;
  const double qms = fs / std::max(width, 1e-3 * fs);
  const double qes = qms * re / (rMax - re);
  const double wTop = 2.0 * DriverModel::kPi * z.m_frequency.back();
  const double leMilli = std::max(0.0, z.m_value.back().imag() / wTop) / kMilli;
  const int first = typed ? 1 : 0;
  const Vector start = {std::log(re), std::log(fs), std::log(qms), std::log(qes), leMilli, 0.0, 0.0};
  const Vector lumped = Refine(z, start, first, kLumped);
  const auto residual = [&z, count](const Vector& v, int last) {
    return 100.0 * std::sqrt(SumOfSquares(Misfit(z, v, last)) / static_cast<double>(count));
  };
  // The coil's losses make its inductance fall with frequency: L2 in parallel
  // with R2 after Le, from the plain fit and from the first estimates (a plain
  // fit can be led astray by large losses); the better of the two.
  const auto withSemi = [&](Vector v, double leFrom) {
    const double l2Milli = std::max(leFrom, 1e-3);
    v[5] = std::log(l2Milli);
    v[6] = std::log(2.0 * DriverModel::kPi * kSemiCornerShare * z.m_frequency.back() * l2Milli * kMilli);
    return Refine(z, v, first, kParameters);
  };
  const Vector fromLumped = withSemi(lumped, lumped[4]), fromStart = withSemi(start, leMilli);
  const Vector semi = residual(fromLumped, kParameters) <= residual(fromStart, kParameters) ? fromLumped : fromStart;
  const double lumpedResidual = residual(lumped, kLumped), semiResidual = residual(semi, kParameters);
  const bool useSemi = semiResidual < kSemiGain * lumpedResidual;
  out.m_driver = useSemi ? ToDriver(semi, kParameters) : ToDriver(lumped, kLumped);
  out.m_reTyped = typed;
  out.m_residualPercent = useSemi ? semiResidual : lumpedResidual;
  return EImpedanceError::None;
}

namespace {

void Complete(const ThieleSmall& free, double sdSquareMetres, DriverMechanics& out) {
  const DriverParameters& d = free.m_driver;
  const double ws = 2.0 * DriverModel::kPi * d.m_fsHz;
  const double airStiffness = DriverModel::kAirDensity * DriverModel::kSoundSpeed * DriverModel::kSoundSpeed;
  if (out.m_mmsKg > 0.0) {
    out.m_cmsMetresPerNewton = 1.0 / (ws * ws * out.m_mmsKg);
    out.m_vasCubicMetres = airStiffness * sdSquareMetres * sdSquareMetres * out.m_cmsMetresPerNewton;
  } else {
    out.m_cmsMetresPerNewton = out.m_vasCubicMetres / (airStiffness * sdSquareMetres * sdSquareMetres);
    out.m_mmsKg = 1.0 / (ws * ws * out.m_cmsMetresPerNewton);
  }
  out.m_blTeslaMetres = std::sqrt(ws * out.m_mmsKg * d.m_reOhm / d.m_qes);
  const double c = DriverModel::kSoundSpeed;
  out.m_efficiency = 4.0 * DriverModel::kPi * DriverModel::kPi / (c * c * c) * d.m_fsHz * d.m_fsHz * d.m_fsHz *
                     out.m_vasCubicMetres / d.m_qes;
}

}  // namespace

EImpedanceError ImpedanceFit::FromAddedMass(const ThieleSmall& free, const ThieleSmall& loaded, double addedKg,
                                            double sdSquareMetres, DriverMechanics& out) {
  out = DriverMechanics{};
  const double lowered = free.m_driver.m_fsHz / loaded.m_driver.m_fsHz;
  if (!(lowered > 1.0 + 1e-3)) return EImpedanceError::MassTooSmall;
  out.m_mmsKg = addedKg / (lowered * lowered - 1.0);
  Complete(free, sdSquareMetres, out);
  return EImpedanceError::None;
}

EImpedanceError ImpedanceFit::FromClosedBox(const ThieleSmall& free, const ThieleSmall& boxed, double boxCubicMetres,
                                            double sdSquareMetres, DriverMechanics& out) {
  out = DriverMechanics{};
  const double raised = boxed.m_driver.m_fsHz * boxed.m_driver.m_qes / (free.m_driver.m_fsHz * free.m_driver.m_qes);
  if (!(raised > 1.0 + 1e-3)) return EImpedanceError::BoxTooLarge;
  out.m_vasCubicMetres = boxCubicMetres * (raised - 1.0);
  Complete(free, sdSquareMetres, out);
  return EImpedanceError::None;
}
