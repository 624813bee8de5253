#include "edit/region_operations.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/numeric.h"

namespace kelvora::edit {

using std::int64_t;

void silence(Edit& e, const document::UndoSnapshot&) {
  const int64_t L = e.last();
  const int ch = e.doc.channels;
  if (e.sixteen()) {
    if (e.right) {
      int64_t i = e.s + 1;
      for (int64_t k = 1; k <= e.n - 2; k += 2) {
        e.set(i, 0);
        i += 2;
        if (i + 2 > L) break;
      }
    }
    if (e.left && ch > 0) {
      int64_t i = e.s;
      for (int64_t k = 0; k <= e.n - 2; k += ch) {
        e.set(i, 0);
        i += ch;
        if (i + 2 > L) break;
      }
    }
  } else if (e.eight()) {
    const int64_t m = e.m();
    if (e.right) {
      int64_t g = e.w() + 1;
      for (int64_t k = 0; k <= m - 2; ++k) {
        e.set(g, joinBytes(128, lowByteOf(e.get(g))));
        if (++g > L) break;
      }
    }
    if (e.left) {
      int64_t g = e.w();
      for (int64_t k = 0; k <= m - 2; ++k) {
        if (e.mono()) {
          e.set(g++, joinBytes(128, 128));
          continue;
        }
        e.set(g, joinBytes(highByteOf(e.get(g)), 128));
        if (++g > L) break;
      }
    }
  }
}

namespace {

float gainOf(int64_t k, int64_t d) {
  return static_cast<float>(static_cast<double>(k) / static_cast<double>(d));
}

std::int16_t scaleSample(std::int16_t x, float g) {
  return static_cast<std::int16_t>(roundToInt64(x * static_cast<double>(g)));
}

int scaleByte(int b, float g) {
  return std::clamp<int>(static_cast<int>(roundToInt64(g * static_cast<double>(b - 128) + 128)), 0,
                         255);
}

}  // namespace

void fade(Edit& e, bool in) {
  const int64_t L = e.last();
  const int ch = e.doc.channels;
  if (e.sixteen() && e.n > 0 && ch > 0) {
    // Fade in counts k up from `first` to n; fade out down from `first` to `least`.
    const auto pass = [&](int64_t i, int64_t first, int64_t step, int64_t least) {
      for (int64_t k = first; in ? k <= e.n : k >= least; k += in ? step : -step) {
        e.set(i, scaleSample(e.get(i), gainOf(k, e.n)));
        i += ch;
        if (i > L) i = L;
      }
    };
    if (e.right) pass(e.s + 1, in ? 1 : e.n - 1, 2, 1);
    if (e.left) pass(e.s, in ? 0 : e.n, ch, 0);
  } else if (e.eight() && e.m() > 0) {
    const int64_t m = e.m();
    const auto pass = [&](bool high) {
      int64_t g = e.w();
      for (int64_t step = 0; step <= m - 2; ++step, ++g) {
        const float gain = gainOf(in ? step : m - 2 - step, m);
        const std::int16_t x = e.get(g);
        if (high)
          e.set(g, joinBytes(scaleByte(highByteOf(x), gain), lowByteOf(x)));
        else if (e.mono())
          e.set(g, joinBytes(scaleByte(highByteOf(x), gain), scaleByte(lowByteOf(x), gain)));
        else
          e.set(g, joinBytes(highByteOf(x), scaleByte(lowByteOf(x), gain)));
      }
    };
    if (e.right) pass(true);
    if (e.left) pass(false);
  }
}

namespace {

// A straight line over words first, first + step, ... last of the store, from the value at
// `first` to the value at `last`; the running value is a 32-bit float.
void lineOfWords(Edit& e, int64_t first, int64_t last, int64_t step) {
  if (last <= first) return;
  const std::int16_t from = e.get(first);
  const std::int16_t to = e.get(last);
  const float d =
      static_cast<float>(static_cast<double>(to - from) * step / static_cast<double>(last - first));
  float v = from;
  for (int64_t j = first; j <= last; j += step) {
    e.set(j, static_cast<std::int16_t>(std::clamp<std::int64_t>(roundToInt64(v), -32768, 32767)));
    v = v + d;
  }
}

// The region a + 0 .. a + n of one channel (every `step`-th word), clipped to the store with the
// channel kept.
void smoothRegion(Edit& e, int64_t a, int64_t n, int64_t step) {
  int64_t first = a;
  int64_t last = a + n;
  if (first < 0) first += (-first + step - 1) / step * step;
  if (last > e.last()) last -= (last - e.last() + step - 1) / step * step;
  lineOfWords(e, first, last, step);
}

}  // namespace

void smooth(Edit& e, const document::UndoSnapshot&) {
  if (e.sixteen()) {
    if (e.right) smoothRegion(e, e.s - 7, e.n, 2);
    if (e.left) {
      if (e.mono())
        smoothRegion(e, e.s - 4, e.n, 1);
      else
        smoothRegion(e, e.s - 8, e.n, 2);
    }
    return;
  }
  if (!e.eight()) return;
  const int64_t a = e.w();
  const int64_t end = std::min(a + e.m(), e.last());
  if (!e.inStore(a) || end <= a) return;
  const float span = static_cast<float>(end - a);
  const auto line = [&](int fromByte, int toByte, auto&& write) {
    const float d = static_cast<float>(toByte - fromByte) / span;
    int v = fromByte;
    for (int64_t j = a; j <= end; ++j) {
      const int next = std::clamp<int>(static_cast<int>(roundToInt64(v + d)), 0, 255);
      write(j, v, next, j == end);
      v = next;
    }
  };
  if (e.right) {
    line(highByteOf(e.get(a)), highByteOf(e.get(end)),
         [&](int64_t j, int v, int, bool) { e.set(j, joinBytes(v, lowByteOf(e.get(j)))); });
  }
  if (e.left) {
    line(lowByteOf(e.get(a)), lowByteOf(e.get(end)),
         [&](int64_t j, int v, int next, bool lastWord) {
           const std::int16_t x = e.get(j);
           if (!e.mono()) {
             e.set(j, joinBytes(highByteOf(x), v));
             return;
           }
           // The later sample of a mono word lies halfway to the next word's first one; the last
           // word's later sample is past the line's end and keeps its value.
           const int high =
               lastWord ? highByteOf(x) : static_cast<int>(roundToInt64((v + next) / 2.0));
           e.set(j, joinBytes(high, v));
         });
  }
}

void zoom(Edit& e) {
  ViewState& view = e.state.view;
  if (view.spanMs <= 99) return;
  // The view counts words; an 8-bit region's start counts bytes, twice the word index.
  view.viewStart = e.eight() ? e.w() : e.s;
  const int64_t product = e.n * 500;
  if (product > std::numeric_limits<std::int32_t>::max() ||
      product < std::numeric_limits<std::int32_t>::min() || e.doc.sampleRate == 0)
    return;
  float span = static_cast<float>(static_cast<double>(product) / e.doc.sampleRate);
  if (e.mono()) span = span * 2;
  view.spanMs = roundToInt64(span);
}

}  // namespace kelvora::edit
