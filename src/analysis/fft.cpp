/*
 * Plans and runs FFTW real-to-complex transforms, keeping one plan per size and precision in a map
 * and reusing it for every later request of that size. A caller takes input(n) to get the plan's
 * input buffer, fills n values, then calls forward(n), which executes the plan and returns a view
 * of the plan's own output buffer, so nothing is allocated per transform. Since the plan is made
 * on the first lookup of a size, calling input(n) first means a measuring planner, which may
 * overwrite the buffers, runs before the caller's data is written. RealPlan owns the buffers and
 * the plan and frees them when the map entry is destroyed.
 */
#include "analysis/fft.h"

#include <fftw3.h>

#include <new>

namespace kelvora::analysis {

// Sizes up to this many points are measured when planned (a fraction of a second once); longer
// ones are estimated, which costs nothing to plan.
constexpr std::size_t kMeasuredUpTo = 65536;

namespace {

// FFTW's single- and double-precision interfaces under one name each.
template <typename Real>
struct Fftw;

template <>
struct Fftw<float> {
  using Complex = fftwf_complex;
  using Plan = fftwf_plan;
  static float* allocReal(std::size_t n) { return fftwf_alloc_real(n); }
  static Complex* allocComplex(std::size_t n) { return fftwf_alloc_complex(n); }
  static Plan plan(std::size_t n, float* in, Complex* out, unsigned flags) {
    return fftwf_plan_dft_r2c_1d(static_cast<int>(n), in, out, flags);
  }
  static void execute(Plan p) { fftwf_execute(p); }
  static void destroy(Plan p) { fftwf_destroy_plan(p); }
  static void free(void* p) { fftwf_free(p); }
};

template <>
struct Fftw<double> {
  using Complex = fftw_complex;
  using Plan = fftw_plan;
  static double* allocReal(std::size_t n) { return fftw_alloc_real(n); }
  static Complex* allocComplex(std::size_t n) { return fftw_alloc_complex(n); }
  static Plan plan(std::size_t n, double* in, Complex* out, unsigned flags) {
    return fftw_plan_dft_r2c_1d(static_cast<int>(n), in, out, flags);
  }
  static void execute(Plan p) { fftw_execute(p); }
  static void destroy(Plan p) { fftw_destroy_plan(p); }
  static void free(void* p) { fftw_free(p); }
};

// A plan of n points with its own input and output buffers.
template <typename Real>
struct RealPlan {
  using F = Fftw<Real>;
  // A real transform of n points yields n/2+1 complex bins; with n = 1024 the output holds 513.
  RealPlan(std::size_t n, unsigned flags) : in(F::allocReal(n)), out(F::allocComplex(n / 2 + 1)) {
    if (in != nullptr && out != nullptr) plan = F::plan(n, in, out, flags);
    // Either buffer failing to allocate, or the planner returning no plan, ends here: what was
    // obtained is released and construction fails with std::bad_alloc.
    if (plan == nullptr) {
      release();
      throw std::bad_alloc();
    }
  }
  ~RealPlan() { release(); }
  RealPlan(const RealPlan&) = delete;
  RealPlan& operator=(const RealPlan&) = delete;
  // The plan is destroyed before the buffers it was made on are freed.
  void release() {
    if (plan != nullptr) F::destroy(plan);
    F::free(in);
    F::free(out);
    plan = nullptr;
    in = nullptr;
    out = nullptr;
  }
  Real* in;
  typename F::Complex* out;
  typename F::Plan plan = nullptr;
};

}  // namespace

struct Fft::FloatPlan : RealPlan<float> {
  explicit FloatPlan(std::size_t n)
      : RealPlan<float>(n, n <= kMeasuredUpTo ? FFTW_MEASURE : FFTW_ESTIMATE) {}
};

struct Fft::DoublePlan : RealPlan<double> {
  // Double plans are always estimated, at any size.
  explicit DoublePlan(std::size_t n) : RealPlan<double>(n, FFTW_ESTIMATE) {}
};

Fft::Fft() = default;
Fft::~Fft() = default;

Fft::FloatPlan& Fft::floatPlan(std::size_t n) {
  // operator[] inserts an empty pointer for a size not seen before, so only the first request
  // plans it. The returned reference stays valid because std::map never moves its nodes.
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

// The result points into the plan's output buffer and is overwritten by the next forward call of
// the same n. FFTW's complex type has the same layout as std::complex.
const std::complex<float>* Fft::forward(std::size_t n) {
  FloatPlan& p = floatPlan(n);
  Fftw<float>::execute(p.plan);
  return reinterpret_cast<const std::complex<float>*>(p.out);
}

double* Fft::inputDouble(std::size_t n) {
  return doublePlan(n).in;
}

const std::complex<double>* Fft::forwardDouble(std::size_t n) {
  DoublePlan& p = doublePlan(n);
  Fftw<double>::execute(p.plan);
  return reinterpret_cast<const std::complex<double>*>(p.out);
}

}  // namespace kelvora::analysis
