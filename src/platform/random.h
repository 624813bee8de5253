#pragma once
// The program's pseudo-random generator, shared by every command that draws random values (the
// generator's NOISE, the waveform cipher). The cipher scrambles files that users keep and can
// only unscramble them with the same sequence, so the sequence is fixed by this definition and
// must never change: it depends on nothing but 64-bit unsigned integer arithmetic and the
// IEEE-754 bit pattern of the seed, and is the same on every machine and build.
//
// The algorithm is SplitMix64 (Steele, Lea and Flood, "Fast splittable pseudorandom number
// generators", OOPSLA 2014), all arithmetic modulo 2^64:
//
//   mix(z):  z = (z xor (z >> 30)) * 0xBF58476D1CE4E5B9
//            z = (z xor (z >> 27)) * 0x94D049BB133111EB
//            return z xor (z >> 31)
//   state:   one unsigned 64-bit integer s
//   draw:    s = s + 0x9E3779B97F4A7C15; value = (mix(s) >> 40) * 2^-24
//   seed(x): s = mix(bits(x)), where bits(x) is the binary64 pattern of the double x, reading
//            -0 as +0 and every NaN as the quiet NaN 0x7FF8000000000000
//   reset:   a draw with a negative argument x first seeds with x, then draws as above
//   start:   as if seeded with 0
//
// A value is the top 24 bits of the mixed state scaled by 2^-24: exact in a 32-bit float, so
// every value is one of the 2^24 multiples of 2^-24 in [0, 1), each equally likely.

#include <cstddef>
#include <cstdint>

namespace kelvora::platform {

class Random {
 public:
  Random() { seed(0.0); }

  // The next value in [0, 1). A negative argument resets the generator from that argument first,
  // so the same negative argument always gives the same value and the same sequence after it.
  float draw(double argument = 1.0);
  // The next `count` values, as `count` draws would give them, without a call per value.
  void fill(float* values, std::size_t count);

  // Starts the sequence that belongs to `seed`; the same seed always gives the same sequence.
  void seed(double seed);

 private:
  std::uint64_t state_ = 0;
};

}  // namespace kelvora::platform
