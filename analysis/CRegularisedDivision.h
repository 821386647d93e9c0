#pragma once
// The division at the heart of the deconvolution: the recording's transform
// by the played signal's, over the swept band, regularised outside it, with
// a causal low edge that keeps the impulse response from ringing ahead of
// its peak.

#include <complex>
#include <cstddef>

class CRegularisedDivision {
 public:
  // The largest power among the n / 2 + 1 bins of a transform of size n.
  static double PeakPower(std::size_t n, const double* bins);

  // y's spectrum (ys, spent) becomes W B Y conj(X) / (|X|^2 + eps) / n and
  // its inverse transform goes to `values`, each bin divided as the inverse
  // transform reaches it. W: 1 from lo / 8 up to hi, falling to 0 outside; B:
  // LowEdge; eps: a part of `peak`, x's PeakPower. xs and ys are transforms
  // of size n alike (CFftPlans::Forward), at `rate` samples a second.
  static void Divide(std::size_t n, double* ys, const double* xs, double peak, double* values, double rate, double lo,
                     double hi);

  // The causal high pass every impulse response carries below the sweep, a
  // fourth-order Butterworth at half the start frequency fMin.
  static std::complex<double> LowEdge(double f, double fMin);
  // The low edge's group delay at f, in seconds.
  static double LowEdgeDelay(double f, double fMin);
};
