#pragma once
// Real-to-complex transforms with FFTW3. A plan is made the first time a size is asked for and
// reused after that; the buffers belong to the plan, so a transform allocates nothing.
//
// FFTW's planner is not thread-safe: an Fft is used from one thread at a time.

#include <complex>
#include <cstddef>
#include <map>
#include <memory>

namespace kelvora::analysis {

class Fft {
 public:
  Fft();
  ~Fft();
  Fft(const Fft&) = delete;
  Fft& operator=(const Fft&) = delete;

  // Single precision, for spectra: fill input(n)[0..n-1], call forward(n), read output(n) (n/2+1
  // bins).
  float* input(std::size_t n);
  const std::complex<float>* forward(std::size_t n);

  // Double precision, for the frequency estimate.
  double* inputDouble(std::size_t n);
  const std::complex<double>* forwardDouble(std::size_t n);

 private:
  struct FloatPlan;
  struct DoublePlan;
  FloatPlan& floatPlan(std::size_t n);
  DoublePlan& doublePlan(std::size_t n);
  std::map<std::size_t, std::unique_ptr<FloatPlan>> floatPlans_;
  std::map<std::size_t, std::unique_ptr<DoublePlan>> doublePlans_;
};

}  // namespace kelvora::analysis
