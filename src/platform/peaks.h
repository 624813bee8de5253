#pragma once
// What the level meters show: the peak absolute sample of each channel over a stretch of sound.

namespace kelvora::platform {

// Linear, 1 = full scale; a mono sound has the same peak on both sides.
struct Peaks {
  float left = 0;
  float right = 0;
};

}  // namespace kelvora::platform
