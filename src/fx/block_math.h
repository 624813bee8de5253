#pragma once
// Blocks of the effects' costly per-sample functions, as the library computes them and the
// effects store them in floats: inline and vectorised, each value checked to decide the float
// exactly as the library's own value would (see core/approx_math.h). A value the check leaves
// open is NaN, for the caller to take from the library; each returns how many it left open.

namespace kelvora::fx {

// float(std::tanh(z[k]) × norm) into y[k].
int tanhTimes(const double* z, int count, double norm, double* y);

// float(std::pow(10.0, db[k] / 20)) into gain[k].
int decibelGains(const double* db, int count, double* gain);

}  // namespace kelvora::fx
