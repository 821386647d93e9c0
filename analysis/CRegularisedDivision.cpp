#include "analysis/CRegularisedDivision.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/CFftPlans.h"
#include "analysis/WideVectors.h"

namespace {

constexpr double kRegularisation = 1e-10;  // of the reference's peak power, inside the band
// The band's weight is 1 down to the start frequency over this. The weight
// (and the regularisation that follows it) is zero-phase: its impulse response
// rings as much before the peak as after, and the 20 ms kept before the peak
// cut that ringing, which showed as +0.14 dB and -1.2 degrees near the start
// frequency. Three octaves down the causal low edge has fallen 48 dB, so what
// the weight still adds is far below 0.001 dB.
constexpr double kFloorDivisor = 8.0;

// The causal low edge as parts: (m_re - j m_im) m_num / m_den. With p = j u
// it is p^4 / (p^4 + a1 p^3 + a2 p^2 + a1 p + 1), written out in reals.
// T: a double or a CFour of them.
template <typename T>
struct CEdge {
  T m_re, m_im, m_num, m_den;
};

// Inlined, as the vector clones must not call out; vectors by reference,
// as passing them by value would depend on the instruction set.
constexpr double kEdgeA1 = 2.6131259297527530, kEdgeA2 = 3.4142135623730950;

template <typename T>
[[gnu::always_inline]] inline void Edge(const T& f, double fMin, CEdge<T>& e) {
  constexpr double a1 = kEdgeA1, a2 = kEdgeA2;
  const T u = f / (fMin / 2);
  const T u2 = u * u;
  e.m_re = u2 * u2 - a2 * u2 + 1.0;
  e.m_im = a1 * u * (1.0 - u2);
  e.m_num = u2 * u2;
  e.m_den = e.m_re * e.m_re + e.m_im * e.m_im;
}

// The weight of the band: 1 from lo / kFloorDivisor up to hi; below, a raised
// cosine over one octave (in log frequency); above hi a raised cosine up to
// min(top, 1.26 hi). The low side is shaped by the causal low edge alone.
double BandWeight(double f, double lo, double hi, double top) {
  const double floor = lo / kFloorDivisor;
  if (f >= floor && f <= hi) return 1.0;
  if (f < floor) {
    if (f <= floor / 2) return 0.0;
    const double t = std::log2(f / (floor / 2));
    return 0.5 - 0.5 * std::cos(std::numbers::pi * t);
  }
  const double end = std::min(top, hi * 1.26);
  if (f >= end) return 0.0;
  return 0.5 + 0.5 * std::cos(std::numbers::pi * (f - hi) / (end - hi));
}

// One bin at frequency f, band weight w (above 0): y becomes
// w conj(x) B / (|x|^2 + eps) / n with one division. Outside the band the
// division is held down as the weight falls. T: a double or a CFour of them.
template <typename T>
[[gnu::always_inline]] inline void DivideBin(const T& f, double w, double lo, double scale, double peak, const T& xr,
                                             const T& xi, T& yr, T& yi) {
  const T power = xr * xr + xi * xi;
  CEdge<T> e;
  Edge(f, lo, e);
  const T gain = w * scale * e.m_num / ((power + peak * (kRegularisation + (1.0 - w))) * e.m_den);
  const T cr = gain * (xr * e.m_re - xi * e.m_im);
  const T ci = -gain * (xr * e.m_im + xi * e.m_re);
  const T r = yr * cr - yi * ci;
  yi = yr * ci + yi * cr;
  yr = r;
}

struct CBand {
  double m_binHz, m_lo, m_hi, m_top, m_scale, m_peak;
};

// Bins first, first + step, ... at y[0, count) and x[0, count), all inside
// the band (weight 1), four at a time; each lane's arithmetic is the scalar one's.
PHONO_WIDE_VECTORS void DivideInBand(std::complex<double>* y, const std::complex<double>* x, std::size_t count,
                                     std::size_t first, std::size_t step, const CBand& band) {
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    double lanes[4][5];  // f, x re, x im, y re, y im
    for (std::size_t j = 0; j < 4; ++j) {
      lanes[j][0] = static_cast<double>(first + (i + j) * step) * band.m_binHz;
      lanes[j][1] = x[i + j].real();
      lanes[j][2] = x[i + j].imag();
      lanes[j][3] = y[i + j].real();
      lanes[j][4] = y[i + j].imag();
    }
    CFour v[5];
    for (std::size_t part = 0; part < 5; ++part)
      v[part] = CFour{lanes[0][part], lanes[1][part], lanes[2][part], lanes[3][part]};
    DivideBin(v[0], 1.0, band.m_lo, band.m_scale, band.m_peak, v[1], v[2], v[3], v[4]);
    for (std::size_t j = 0; j < 4; ++j)
      y[i + j] = {v[3][j], v[4][j]};
  }
  for (; i < count; ++i) {
    double yr = y[i].real(), yi = y[i].imag();
    DivideBin(static_cast<double>(first + i * step) * band.m_binHz, 1.0, band.m_lo, band.m_scale, band.m_peak,
              x[i].real(), x[i].imag(), yr, yi);
    y[i] = {yr, yi};
  }
}

// The same for bins anywhere (a weight each).
void DivideEdge(std::complex<double>* y, const std::complex<double>* x, std::size_t count, std::size_t first,
                std::size_t step, const CBand& band) {
  for (std::size_t i = 0; i < count; ++i) {
    const double f = static_cast<double>(first + i * step) * band.m_binHz;
    const double w = BandWeight(f, band.m_lo, band.m_hi, band.m_top);
    if (w <= 0.0) {
      y[i] = 0.0;
      continue;
    }
    double yr = y[i].real(), yi = y[i].imag();
    DivideBin(f, w, band.m_lo, band.m_scale, band.m_peak, x[i].real(), x[i].imag(), yr, yi);
    y[i] = {yr, yi};
  }
}

// The first bin k in [0, last] whose frequency k * binHz reaches `limit`
// (is above it, or at it when `atLimit`), by the per-bin test's arithmetic.
std::size_t FirstBinFrom(double limit, bool atLimit, double binHz, std::size_t last) {
  const auto reached = [=](std::size_t k) {
    const double f = static_cast<double>(k) * binHz;
    return atLimit ? f >= limit : f > limit;
  };
  std::size_t k = std::min(last, static_cast<std::size_t>(std::max(0.0, limit / binHz)));
  while (k > 0 && reached(k - 1))
    --k;
  while (k <= last && !reached(k))
    ++k;
  return k;
}

// How many of a run's bins first + i step lie below bin k.
std::size_t RunBinsBelow(std::size_t k, std::size_t first, std::size_t step, std::size_t count) {
  return k <= first ? 0 : std::min(count, (k - first + step - 1) / step);
}

}  // namespace

double CRegularisedDivision::PeakPower(std::size_t n, const double* bins) {
  double peak = 0.0;
  for (std::size_t k = 0; k <= n / 2; ++k)
    peak = std::max(peak, std::norm(CFftPlans::Bins(bins)[k]));
  return peak;
}

void CRegularisedDivision::Divide(std::size_t n, double* ys, const double* xs, double peak, double* values, double rate,
                                  double lo, double hi) {
  const CBand band{rate / static_cast<double>(n), lo, hi, rate / 2, 1.0 / static_cast<double>(n), peak};
  std::complex<double>* y = CFftPlans::Bins(ys);
  const std::complex<double>* x = CFftPlans::Bins(xs);
  // The bins of weight 1 (BandWeight's first test), most of them, take the vector path.
  const std::size_t bandFrom = FirstBinFrom(lo / kFloorDivisor, true, band.m_binHz, n / 2);
  const std::size_t bandTo = std::max(bandFrom, FirstBinFrom(hi, false, band.m_binHz, n / 2));
  CFftPlans::Inverse(n, ys, values, [&](std::size_t position, std::size_t count, std::size_t first, std::size_t step) {
    const std::size_t a = RunBinsBelow(bandFrom, first, step, count);
    const std::size_t b = std::max(a, RunBinsBelow(bandTo, first, step, count));
    DivideEdge(y + position, x + position, a, first, step, band);
    DivideInBand(y + position + a, x + position + a, b - a, first + a * step, step, band);
    DivideEdge(y + position + b, x + position + b, count - b, first + b * step, step, band);
  });
}

std::complex<double> CRegularisedDivision::LowEdge(double f, double fMin) {
  CEdge<double> e;
  Edge(f, fMin, e);
  const double scale = e.m_num / e.m_den;
  return {e.m_re * scale, -e.m_im * scale};
}

double CRegularisedDivision::LowEdgeDelay(double f, double fMin) {
  // p^4 / D(p) with p = j u, u = f / (fMin / 2): the delay is -d arg / d omega,
  // that is d arg D(j u) / du = Re(D'(j u) / D(j u)), over d omega / du.
  const std::complex<double> p(0.0, f / (fMin / 2));
  const std::complex<double> d = (((p + kEdgeA1) * p + kEdgeA2) * p + kEdgeA1) * p + 1.0;
  const std::complex<double> slope = ((4.0 * p + 3.0 * kEdgeA1) * p + 2.0 * kEdgeA2) * p + kEdgeA1;
  return std::real(slope / d) / (std::numbers::pi * fMin);
}
