#pragma once
// Blocks of the effects' costly per-sample functions, as the library computes them and the
// effects store them in floats: inline and vectorised, each value checked to decide the float
// exactly as the library's own value would (see core/approx_math.h). A value the check leaves
// open is NaN, for the caller to take from the library; each returns how many it left open.
// The oscillators' sines are the library's std::sin(2π × the phase's fraction).

namespace kelvora::fx {

// float(std::tanh(z[k]) × norm) into y[k].
int tanhTimes(const double* z, int count, double norm, double* y);

// float(std::pow(10.0, db[k] / 20)) into gain[k].
int decibelGains(const double* db, int count, double* gain);

// An oscillator's sine at phase `phase` (in cycles), as the library gives it.
double oscillatorSine(double phase);

// (oscillatorSine(phases[k]) + 1) / 2 as a float into levels[k].
int sineLevels(const double* phases, int count, double* levels);

// The read position (w + k) - max(1, minDelay + swing × (oscillatorSine(phases[k] + offset) + 1)
// / 2) into pos[k], as a double. `bound` is how far a sine within approx::kSineError of the
// library's can move the sum before its rounding.
int sinePositions(const double* phases, int count, double offset, double w, double minDelay,
                  double swing, double bound, double* pos);

}  // namespace kelvora::fx
