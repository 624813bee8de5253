// Measures a recording of the sink's monitor for the end-to-end test: where the sound is, its
// frequency, the level of each channel and whether it runs on without a gap. Prints key=value.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

namespace {

double db(double rms) {
  return rms > 0 ? 20 * std::log10(rms) : -200;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: analyse_recording FILE.wav\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), {});
  if (file.size() < 44 || std::memcmp(file.data(), "RIFF", 4) != 0) {
    std::cerr << "not a WAV file\n";
    return 2;
  }
  auto u32 = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, file.data() + at, 4);
    return v;
  };
  std::size_t at = 12, data = 0, dataSize = 0;
  int channels = 0, rate = 0, bits = 0;
  while (at + 8 <= file.size()) {
    const std::uint32_t size = u32(at + 4);
    if (std::memcmp(file.data() + at, "fmt ", 4) == 0) {
      channels = static_cast<unsigned char>(file[at + 10]);
      rate = static_cast<int>(u32(at + 12));
      bits = static_cast<unsigned char>(file[at + 22]);
    } else if (std::memcmp(file.data() + at, "data", 4) == 0) {
      data = at + 8;
      // A recorder stopped by a signal may leave the size unset: take the rest of the file.
      dataSize = std::min<std::size_t>(size == 0 ? file.size() : size, file.size() - data);
      break;
    }
    at += 8 + size + (size & 1);
  }
  if (!data || channels != 2 || bits != 16) {
    std::cerr << "expected 16-bit stereo PCM\n";
    return 2;
  }
  const std::size_t frames = dataSize / 4;
  std::vector<float> ch[2];
  for (std::size_t f = 0; f < frames; ++f)
    for (int c = 0; c < 2; ++c) {
      std::int16_t s;
      std::memcpy(&s, file.data() + data + f * 4 + c * 2, 2);
      ch[c].push_back(s / 32768.0f);
    }

  // 10 ms windows; the sound is where either channel is above -50 dBFS.
  const std::size_t w = static_cast<std::size_t>(rate) / 100;
  std::vector<double> loud;
  for (std::size_t s = 0; s + w <= frames; s += w) {
    double best = 0;
    for (int c = 0; c < 2; ++c) {
      double sum = 0;
      for (std::size_t f = s; f < s + w; ++f) sum += ch[c][f] * ch[c][f];
      best = std::max(best, std::sqrt(sum / w));
    }
    loud.push_back(best);
  }
  std::size_t first = loud.size(), last = 0;
  for (std::size_t i = 0; i < loud.size(); ++i)
    if (db(loud[i]) > -50) first = std::min(first, i), last = i;
  if (first >= last) {
    std::cout << "sound_seconds=0\n";
    return 0;
  }
  // Measure inside the sound, away from its edges.
  const std::size_t from = (first + 5) * w, to = (last - 4) * w;
  double rms[2];
  for (int c = 0; c < 2; ++c) {
    double sum = 0;
    for (std::size_t f = from; f < to; ++f) sum += ch[c][f] * ch[c][f];
    rms[c] = std::sqrt(sum / static_cast<double>(to - from));
  }
  const int c = rms[0] >= rms[1] ? 0 : 1;
  std::vector<double> crossings;  // rising zero crossings, interpolated
  for (std::size_t f = from + 1; f < to; ++f)
    if (ch[c][f - 1] < 0 && ch[c][f] >= 0)
      crossings.push_back(static_cast<double>(f - 1) + ch[c][f - 1] / (ch[c][f - 1] - ch[c][f]));
  double hz = 0, worstPeriodError = 0;
  if (crossings.size() > 2) {
    const double period = (crossings.back() - crossings.front()) / (crossings.size() - 1);
    hz = rate / period;
    for (std::size_t i = 1; i < crossings.size(); ++i)
      worstPeriodError =
          std::max(worstPeriodError, std::abs(crossings[i] - crossings[i - 1] - period) / period);
  }
  double quietest = 0;  // the quietest 10 ms inside the sound, relative to its level
  for (std::size_t i = first + 5; i + 4 < last; ++i)
    quietest = std::min(quietest, db(loud[i]) - db(rms[c]));
  std::cout << "sound_seconds=" << static_cast<double>(last + 1 - first) / 100 << '\n'
            << "hz=" << hz << '\n'
            << "left_db=" << db(rms[0]) << '\n'
            << "right_db=" << db(rms[1]) << '\n'
            << "worst_period_error=" << worstPeriodError << '\n'
            << "quietest_window_db=" << quietest << '\n';
  return 0;
}
