#pragma once
// Real FFTs of any size through FFTW (double precision). A size's plans are
// made once, on first use, and shared by every later call: the planner is not
// thread-safe, so making a plan takes a lock; running one does not.

#include <complex>
#include <cstddef>
#include <memory>

class CFftPlans {
public:
  // Buffers FFTW can run its plans on (its own alignment); freed with the object.
  struct CRealBuffer {
    std::unique_ptr<double, void (*)(void*)> m_data{nullptr, nullptr};
    std::size_t m_size = 0;
    double* Data() const { return m_data.get(); }
  };
  struct CSpectrumBuffer {
    std::unique_ptr<std::complex<double>, void (*)(void*)> m_data{nullptr, nullptr};
    std::size_t m_size = 0;  // n / 2 + 1 bins
    std::complex<double>* Data() const { return m_data.get(); }
  };

  static CRealBuffer Real(std::size_t n);
  static CSpectrumBuffer Spectrum(std::size_t n);  // room for the n / 2 + 1 bins of size n

  // in: n values; out: n / 2 + 1 bins. Unnormalised.
  static void Forward(std::size_t n, double* in, std::complex<double>* out);
  // in: n / 2 + 1 bins (destroyed); out: n values, scaled by n.
  static void Inverse(std::size_t n, std::complex<double>* in, double* out);

  // The smallest size >= n whose only prime factors are 2, 3, 5 and 7.
  static std::size_t GoodSize(std::size_t n);
};
