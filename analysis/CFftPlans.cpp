#include "analysis/CFftPlans.h"

#include <fftw3.h>

#include <map>
#include <mutex>

namespace {

struct CPlanPair {
  fftw_plan m_forward = nullptr;
  fftw_plan m_inverse = nullptr;
};

std::mutex& PlannerLock() {
  static std::mutex lock;
  return lock;
}

// Plans live for the process: a size used once is usually used again.
const CPlanPair& PlansFor(std::size_t n) {
  static std::map<std::size_t, CPlanPair> plans;
  const std::lock_guard<std::mutex> guard(PlannerLock());
  CPlanPair& pair = plans[n];
  if (pair.m_forward == nullptr) {
    // Planned on scratch arrays: FFTW_ESTIMATE never touches them, and the
    // plans then run on the caller's arrays through the new-array interface.
    double* real = fftw_alloc_real(n);
    fftw_complex* bins = fftw_alloc_complex(n / 2 + 1);
    const int size = static_cast<int>(n);
    pair.m_forward = fftw_plan_dft_r2c_1d(size, real, bins, FFTW_ESTIMATE);
    pair.m_inverse = fftw_plan_dft_c2r_1d(size, bins, real, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    fftw_free(real);
    fftw_free(bins);
  }
  return pair;
}

}  // namespace

CFftPlans::CRealBuffer CFftPlans::Real(std::size_t n) {
  CRealBuffer buffer;
  buffer.m_data = {fftw_alloc_real(n), fftw_free};
  buffer.m_size = n;
  return buffer;
}

CFftPlans::CSpectrumBuffer CFftPlans::Spectrum(std::size_t n) {
  CSpectrumBuffer buffer;
  buffer.m_size = n / 2 + 1;
  buffer.m_data = {reinterpret_cast<std::complex<double>*>(fftw_alloc_complex(buffer.m_size)), fftw_free};
  return buffer;
}

void CFftPlans::Forward(std::size_t n, double* in, std::complex<double>* out) {
  fftw_execute_dft_r2c(PlansFor(n).m_forward, in, reinterpret_cast<fftw_complex*>(out));
}

void CFftPlans::Inverse(std::size_t n, std::complex<double>* in, double* out) {
  fftw_execute_dft_c2r(PlansFor(n).m_inverse, reinterpret_cast<fftw_complex*>(in), out);
}

std::size_t CFftPlans::GoodSize(std::size_t n) {
  for (std::size_t m = n < 2 ? 2 : n;; ++m) {
    std::size_t r = m;
    for (const std::size_t p : {2u, 3u, 5u, 7u}) {
      while (r % p == 0) r /= p;
    }
    if (r == 1) return m;
  }
}
