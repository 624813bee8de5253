#include "analysis/fft.h"

#include <fftw3.h>

#include <new>

namespace kelvora::analysis {

// Sizes up to this many points are measured when planned (a fraction of a second once); longer
// ones are estimated, which costs nothing to plan.
constexpr std::size_t kMeasuredUpTo = 65536;

struct Fft::FloatPlan {
  explicit FloatPlan(std::size_t n) : in(fftwf_alloc_real(n)), out(fftwf_alloc_complex(n / 2 + 1)) {
    if (in == nullptr || out == nullptr) {
      release();
      throw std::bad_alloc();
    }
    plan = fftwf_plan_dft_r2c_1d(static_cast<int>(n), in, out,
                                 n <= kMeasuredUpTo ? FFTW_MEASURE : FFTW_ESTIMATE);
    if (plan == nullptr) {
      release();
      throw std::bad_alloc();
    }
  }
  ~FloatPlan() { release(); }
  FloatPlan(const FloatPlan&) = delete;
  FloatPlan& operator=(const FloatPlan&) = delete;
  void release() {
    if (plan != nullptr) fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
    plan = nullptr;
    in = nullptr;
    out = nullptr;
  }
  float* in;
  fftwf_complex* out;
  fftwf_plan plan = nullptr;
};

struct Fft::DoublePlan {
  explicit DoublePlan(std::size_t n) : in(fftw_alloc_real(n)), out(fftw_alloc_complex(n / 2 + 1)) {
    if (in == nullptr || out == nullptr) {
      release();
      throw std::bad_alloc();
    }
    plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE);
    if (plan == nullptr) {
      release();
      throw std::bad_alloc();
    }
  }
  ~DoublePlan() { release(); }
  DoublePlan(const DoublePlan&) = delete;
  DoublePlan& operator=(const DoublePlan&) = delete;
  void release() {
    if (plan != nullptr) fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
    plan = nullptr;
    in = nullptr;
    out = nullptr;
  }
  double* in;
  fftw_complex* out;
  fftw_plan plan = nullptr;
};

Fft::Fft() = default;
Fft::~Fft() = default;

Fft::FloatPlan& Fft::floatPlan(std::size_t n) {
  auto& slot = floatPlans_[n];
  if (!slot) slot = std::make_unique<FloatPlan>(n);
  return *slot;
}

Fft::DoublePlan& Fft::doublePlan(std::size_t n) {
  auto& slot = doublePlans_[n];
  if (!slot) slot = std::make_unique<DoublePlan>(n);
  return *slot;
}

float* Fft::input(std::size_t n) {
  return floatPlan(n).in;
}

const std::complex<float>* Fft::forward(std::size_t n) {
  FloatPlan& p = floatPlan(n);
  fftwf_execute(p.plan);
  return reinterpret_cast<const std::complex<float>*>(p.out);
}

double* Fft::inputDouble(std::size_t n) {
  return doublePlan(n).in;
}

const std::complex<double>* Fft::forwardDouble(std::size_t n) {
  DoublePlan& p = doublePlan(n);
  fftw_execute(p.plan);
  return reinterpret_cast<const std::complex<double>*>(p.out);
}

}  // namespace kelvora::analysis
