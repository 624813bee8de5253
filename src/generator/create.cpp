#include "generator/create.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/approx_math.h"
#include "core/document.h"
#include "core/numeric.h"
#include "document/command_frame.h"
#include "fileio/commands.h"
#include "generator/periodic_sine.h"

namespace kelvora::generator {

namespace {

// The value of π every formula here uses; the classic word values depend on this one.
constexpr double kPi = 3.14159265358979;

std::int16_t round16(double x) {
  return static_cast<std::int16_t>(std::clamp(roundHalfEven(x), -32768.0, 32767.0));
}

// The phase of a sine in cycles. Kept within [0, 1) so that its precision does not decay over a
// long document.
class Phase {
 public:
  explicit Phase(double cycles) : cycles_(cycles - std::floor(cycles)) {}
  double sine() const { return std::sin(2 * kPi * cycles_); }
  void advance(double frequency, double rate) {
    cycles_ += frequency / rate;
    cycles_ -= std::floor(cycles_);
  }

 private:
  double cycles_;
};

// sin(π × F × i / R) at word i, the argument evaluated as the classic formula evaluates it. It
// grows to millions of radians, where the library's sine spends most of its time reducing it,
// so the loops take the inline sine in blocks and ask the library only for the words that the
// inline value cannot decide (see core/approx_math.h): the words stay the library's.
// approx::sine(scale × i / rate) for i = first, first + 2, ... (`count` of them).
KELVORA_AVX2_CLONE void inlineSines(double scale, double rate, double first, int count,
                                    double* __restrict out) {
  for (int k = 0; k < count; ++k)
    out[k] = approx::sine(scale * (first + 2.0 * static_cast<double>(k)) / rate);
}

class ClassicSine {
 public:
  ClassicSine(float frequency, double rate) : scale_(kPi * frequency), rate_(rate) {}
  double exact(std::int64_t i) const { return std::sin(scale_ * static_cast<double>(i) / rate_); }
  // Values at i = first, first + 2, ... for `count` words, each within approx::kSineError of
  // exact(i).
  void block(std::int64_t first, int count, double* out) const {
    inlineSines(scale_, rate_, static_cast<double>(first), count, out);
  }
  static constexpr int kBlock = 1024;

 private:
  double scale_;
  double rate_;
};

// Calls word(i, s) for i = first, first + 2, ... up to `last` with s within approx::kSineError of
// sine.exact(i), a block at a time.
template <typename Word>
void forEachSine(const ClassicSine& sine, std::int64_t first, std::int64_t last, Word&& word) {
  double s[ClassicSine::kBlock];
  for (std::int64_t i = first; i <= last;) {
    const int n = static_cast<int>(std::min<std::int64_t>(ClassicSine::kBlock, (last - i) / 2 + 1));
    sine.block(i, n, s);
    for (int k = 0; k < n; ++k, i += 2) word(i, s[k]);
  }
}

// round16(peak × sine.exact(i)), from the library: the rare word the inline value leaves open.
[[gnu::noinline]] std::int16_t exactWord(const ClassicSine& sine, std::int64_t i,
                                         std::int16_t peak) {
  return round16(peak * sine.exact(i));
}

// round16(peak × sine.exact(i)) from the inline value s where it decides the word.
inline std::int16_t sineWord(const ClassicSine& sine, std::int64_t i, double s, std::int16_t peak) {
  const double x = peak * s;
  const double bound = std::abs(peak) * approx::kSineError + 1e-9;
  if (approx::decidesWhole(x, bound)) return static_cast<std::int16_t>(roundHalfEvenInline(x));
  return exactWord(sine, i, peak);
}

// Whether sine.exact(i) > 0 (or < 0 with `negative`), from s where it is clear.
bool sineSign(const ClassicSine& sine, std::int64_t i, double s, bool negative) {
  if (std::abs(s) > approx::kSineError) return negative ? s < 0 : s > 0;
  return negative ? sine.exact(i) < 0 : sine.exact(i) > 0;
}

// Copies n words into every second word of out: one channel of the interleaved store.
KELVORA_AVX2_CLONE void toChannel(std::int16_t* __restrict out, const std::int16_t* __restrict in,
                                  std::int64_t n) {
  for (std::int64_t k = 0; k < n; ++k) out[2 * k] = in[k];
}

// How a constant sine channel turns the sine at each word into the word.
struct SineRule {
  // The word from a sine value.
  std::int16_t (*word)(double value, std::int16_t param);
  // How far the classic value may lie from `value` and still give word(value).
  double (*slack)(double value, std::int16_t param);
  std::int16_t param;
};

// round16(peak × sine): decided while peak × sine stays on the same side of every half.
const SineRule kSineWords = {[](double v, std::int16_t peak) { return round16(peak * v); },
                             [](double v, std::int16_t peak) {
                               if (peak == 0) return HUGE_VAL;
                               const double x = peak * v;
                               return (0.5 - 1e-9 - std::abs(x - roundHalfEvenInline(x))) /
                                      std::abs(peak);
                             },
                             0};

// ±high by the sine's sign: decided while the sine keeps its sign.
const SineRule kSquareWords = {
    [](double v, std::int16_t high) { return static_cast<std::int16_t>(v > 0 ? high : -high); },
    [](double v, std::int16_t) { return std::abs(v); }, 0};

// Writes rule.word(sin(π × F × i / R)) for i = first, first + 2, ... up to last, the sine as the
// classic formula gives it, from one period of the sine where that decides the word and from
// the classic formula elsewhere. False, writing nothing, when the period is too long to gain.
bool periodicWords(std::int16_t* w, const ClassicSine& classic, float frequency, double rate,
                   std::int64_t first, std::int64_t last, SineRule rule) {
  const std::int64_t frames = last >= first ? (last - first) / 2 + 1 : 0;
  constexpr std::int64_t kRun = 4096;         // the least run of table words copied at once
  constexpr std::int64_t kSegment = 1 << 16;  // frames under one error bound
  const auto sine = PeriodicSine::make(kPi, frequency, rate, first,
                                       std::min(PeriodicSine::kMaxPeriod, frames / 16));
  if (!sine) return false;
  const std::int64_t period = sine->period();
  const std::int64_t reps = std::max<std::int64_t>(1, kRun / period);
  std::vector<std::int16_t> words(static_cast<std::size_t>(period * reps));
  // Residues by slack, least first: those the bound reaches are taken from the classic formula.
  std::vector<std::pair<double, std::int64_t>> order(static_cast<std::size_t>(period));
  for (std::int64_t r = 0; r < period; ++r) {
    const double v = sine->value(r);
    for (std::int64_t k = 0; k < reps; ++k)
      words[static_cast<std::size_t>(r + k * period)] = rule.word(v, rule.param);
    order[static_cast<std::size_t>(r)] = {rule.slack(v, rule.param), r};
  }
  std::sort(order.begin(), order.end());
  const auto span = static_cast<std::int64_t>(words.size());
  std::size_t open = 0;
  for (std::int64_t j0 = 0; j0 < frames; j0 += kSegment) {
    const std::int64_t j1 = std::min(frames, j0 + kSegment);
    const double bound = sine->bound(first + 2 * (j1 - 1));
    while (open < order.size() && !(order[open].first > bound)) ++open;
    for (std::int64_t j = j0, r = j0 % span; j < j1; r = 0) {
      const std::int64_t n = std::min(span - r, j1 - j);
      toChannel(w + first + 2 * j, words.data() + r, n);
      j += n;
    }
    for (std::size_t k = 0; k < open; ++k) {
      const std::int64_t residue = order[k].second;
      for (std::int64_t j = j0 + ((residue - j0 % period) + period) % period; j < j1; j += period) {
        const std::int64_t i = first + 2 * j;
        w[i] = rule.word(classic.exact(i), rule.param);
      }
    }
  }
  return true;
}

// What one channel is made of.
struct Channel {
  std::string function;
  std::string format;
  float freq = 0;               // F
  float freq2 = 0;              // F2, the Freq2 text read as a float
  std::int16_t freq2Whole = 0;  // Freq2 as the range check read it: where a sweep ends
  std::int16_t amplitude = 0;   // A
  std::int64_t start = 0;       // word of the first frame: 0 left, 1 right
};

// What both channels share.
struct Shared {
  std::string modulation;
  double depth = 0;       // V
  double rate = 0;        // R
  float length = 0;       // L
  std::int64_t last = 0;  // N: the bound of the plain loops
  std::int64_t lastWord = 0;
  std::int64_t frames = 0;  // frames of audio, the sweep's divisor
};

// Writes one channel: words start, start + 2, ... up to each function's bound.
void synthesize(std::int16_t* w, const Channel& ch, const Shared& s, platform::Random& random) {
  const double R = s.rate;
  const bool sweeping = toLower(ch.format) != "cont";
  // The step reaches Freq2 after the last frame of audio.
  const float step = sweeping ? static_cast<float>((ch.freq2Whole - static_cast<double>(ch.freq)) /
                                                   static_cast<double>(s.frames))
                              : 0.0f;
  // Frequencies at frame j, computed afresh each frame: adding a small step to a float frame by
  // frame would stall once the step falls below the float's resolution.
  auto freqAt = [&](std::int64_t j) { return ch.freq + static_cast<double>(j) * step; };
  auto freq2At = [&](std::int64_t j) { return ch.freq2 + static_cast<double>(j) * step; };
  // sin(π × F × i / R) at the first word, as a phase that can then be accumulated.
  auto phaseAtStart = [&](double f) { return Phase(f * static_cast<double>(ch.start) / (2 * R)); };
  const std::int16_t peak = round16(ch.amplitude * 300.0);
  const std::string function = toLower(ch.function);
  const std::string modulation = toLower(s.modulation);

  if (function == "sine") {
    const bool plain =
        modulation == "cw" || ((modulation == "fm" || modulation == "am") && ch.freq == ch.freq2);
    if (plain && !sweeping) {
      const ClassicSine sine(ch.freq, R);
      SineRule rule = kSineWords;
      rule.param = peak;
      if (!periodicWords(w, sine, ch.freq, R, ch.start, s.last, rule))
        forEachSine(sine, ch.start, s.last,
                    [&](std::int64_t i, double v) { w[i] = sineWord(sine, i, v, peak); });
    } else if (plain) {
      Phase carrier = phaseAtStart(ch.freq);
      for (std::int64_t i = ch.start, j = 0; i <= s.last; i += 2, ++j) {
        w[i] = round16(peak * carrier.sine());
        carrier.advance(freqAt(j), R);
      }
    } else if (modulation == "fm") {
      const std::int64_t bound = roundToInt64(static_cast<double>(s.length) * R * 2 - 2);
      Phase modulator = phaseAtStart(ch.freq2);
      Phase carrier(0);
      for (std::int64_t i = ch.start, j = 0; i <= bound; i += 2, ++j) {
        auto m = static_cast<float>(modulator.sine());
        m = static_cast<float>(s.depth * s.depth * m);
        m = static_cast<float>(m / 100000.0);
        m = static_cast<float>(m + 1.0);
        w[i] = round16(peak * carrier.sine());
        carrier.advance(m * freqAt(j), R);
        modulator.advance(freq2At(j), R);
      }
    } else if (modulation == "am") {
      Phase modulator(0);
      Phase carrier = phaseAtStart(ch.freq);
      const ClassicSine constant(ch.freq, R);
      auto amWord = [&](std::int64_t k, std::int64_t j, double c, bool exact) {
        auto m = static_cast<float>(modulator.sine());
        m = static_cast<float>(s.depth / 100 * m);
        m = static_cast<float>(m + 1.0);
        m = static_cast<float>(ch.amplitude * static_cast<double>(m));
        m = static_cast<float>(m * 200.0);
        if (!exact && !approx::decidesWhole(m * c, std::abs(m) * approx::kSineError + 1e-9))
          c = constant.exact(k);
        w[k] = static_cast<std::int16_t>(std::clamp(roundHalfEven(m * c), -32767.0, 32767.0));
        carrier.advance(freqAt(j), R);
        modulator.advance(freq2At(j), R);
      };
      std::int64_t j = 0;
      if (sweeping) {
        for (std::int64_t k = ch.start; k <= s.lastWord - 2; k += 2)
          amWord(k, j++, carrier.sine(), true);
      } else {
        forEachSine(constant, ch.start, s.lastWord - 2,
                    [&](std::int64_t k, double c) { amWord(k, j++, c, false); });
      }
    } else if (modulation == "psk") {
      Phase carrier = phaseAtStart(ch.freq);
      Phase key = phaseAtStart(ch.freq2);
      if (sweeping) {
        for (std::int64_t k = ch.start, j = 0; k <= s.lastWord - 2; k += 2, ++j) {
          const std::int16_t v = round16(peak * carrier.sine());
          w[k] = static_cast<std::int16_t>(key.sine() < 0 ? -v : v);
          carrier.advance(freqAt(j), R);
          key.advance(freq2At(j), R);
        }
      } else {
        const ClassicSine constant(ch.freq, R);
        const ClassicSine keyed(ch.freq2, R);
        forEachSine(constant, ch.start, s.lastWord - 2,
                    [&](std::int64_t k, double c) { w[k] = sineWord(constant, k, c, peak); });
        forEachSine(keyed, ch.start, s.lastWord - 2, [&](std::int64_t k, double key) {
          if (sineSign(keyed, k, key, true)) w[k] = static_cast<std::int16_t>(-w[k]);
        });
      }
    }
  } else if (function == "square") {
    const auto high = static_cast<std::int16_t>(ch.amplitude * 300);
    if (sweeping) {
      Phase carrier = phaseAtStart(ch.freq);
      for (std::int64_t i = ch.start, j = 0; i <= s.last; i += 2, ++j) {
        w[i] = static_cast<std::int16_t>(carrier.sine() > 0 ? high : -high);
        carrier.advance(freqAt(j), R);
      }
    } else {
      const ClassicSine sine(ch.freq, R);
      SineRule rule = kSquareWords;
      rule.param = high;
      if (!periodicWords(w, sine, ch.freq, R, ch.start, s.last, rule))
        forEachSine(sine, ch.start, s.last, [&](std::int64_t i, double v) {
          w[i] = static_cast<std::int16_t>(sineSign(sine, i, v, false) ? high : -high);
        });
    }
  } else if (function == "triangle") {
    // A ramp of 4 × P × F / R per frame, folded back at ±P: a triangle of exactly F.
    const auto p = static_cast<std::int16_t>(ch.amplitude * 300);
    double acc = 0;
    float d = 16;
    for (std::int64_t i = ch.start, j = 0; i <= s.last; i += 2, ++j) {
      const double f = sweeping ? freqAt(j) : static_cast<double>(ch.freq);
      const auto slope = static_cast<float>(p / ((R / f) * 4));
      const float inc = slope * d;
      acc += inc;
      if (acc > p) {
        d = -16;
        const auto over = static_cast<float>(acc - p);
        acc = p - over;
      }
      if (acc < -p) {
        d = 16;
        const auto under = static_cast<float>(acc + p);
        acc = -p - under;
      }
      acc = std::clamp(acc, -30000.0, 30000.0);
      w[i] = round16(acc);
    }
  } else if (function == "noise") {
    for (std::int64_t i = ch.start; i <= s.last; i += 2) {
      const float r = random.draw();
      const auto v = static_cast<float>((r - 0.5) * ch.amplitude);
      w[i] = round16(v * 380.0);
    }
  } else if (function == "silence") {
    for (std::int64_t i = ch.start; i <= s.last; i += 2) w[i] = 0;
  }
}

// A slider's myvalue as an amplitude 0 to 100; anything else keeps the previous one.
void readAmplitude(const std::string& text, std::int16_t& amplitude) {
  std::int16_t a = 0;
  if (parseInt16(text, a) && a >= 0 && a <= 100) amplitude = a;
}

}  // namespace

CreateResult create(AppState& state, platform::Services& services, const Settings& settings,
                    Fields& fields, platform::Random& random) {
  Document& doc = state.doc;
  fileio::saveChangesPrompt(state, services);
  if (doc.closeCancelled) return CreateResult::Cancelled;
  if (!readAndCheckSettings(state, services, settings, fields)) return CreateResult::Refused;

  const WaitPanelGuard frame = document::beginDocumentCommand(state, services);
  try {
    erase(doc);
    state.sel.clearMarks();
    readAmplitude(settings.amplitude[kLeft], fields.amplitude[kLeft]);
    readAmplitude(settings.amplitude[kRight], fields.amplitude[kRight]);

    Shared shared;
    shared.modulation = settings.formatBox[2];
    shared.depth = valueOfText(settings.depth);
    shared.rate = doc.sampleRate;
    shared.length = doc.lengthSeconds;
    const double framesExact = static_cast<double>(shared.length) * doc.sampleRate;
    shared.last = roundToInt64(framesExact * 2);
    shared.lastWord = roundToInt64(2 * framesExact * 2);
    // Frames both channels are written for; a stray left word past them is no whole frame.
    shared.frames = (shared.last + 1) / 2;

    installNewDocument(doc, {.channels = 2,
                             .sampleRate = doc.sampleRate,
                             .lastWord = shared.lastWord,
                             .audioBytes = shared.frames * 4,
                             .dataBytes = shared.lastWord,
                             .lengthSeconds = shared.length});
    state.view.spanMs = roundToInt64(static_cast<double>(shared.length) * 1000);
    doc.samples = SampleStore();
    doc.overflow = SampleStore();
    state.copy.empty();
    doc.samples.dimension(doc.lastWord);
    doc.samples.prepareToFill(static_cast<std::size_t>(shared.last + 1));

    for (int side : {kLeft, kRight}) {
      Channel ch;
      ch.function = settings.functionBox[side];
      ch.format = settings.formatBox[side];
      ch.freq = fields.frequency[side];
      parseFloat(settings.freqDisplay[2 + side], ch.freq2);  // converted once already
      ch.freq2Whole = fields.frequency2[side];
      ch.amplitude = fields.amplitude[side];
      ch.start = side;
      synthesize(doc.samples.data(), ch, shared, random);
    }

    state.view.viewStart = 0;
    showLength(state);

    // A large document plays through a second sound buffer as well. Play makes the overflow
    // store it reads as a view of the store's words from kOverflowStart on, so nothing is copied
    // here: a copy would hold its words twice (and a view made now would share the store and
    // keep later edits from resizing it in place).
    doc.largeFile = doc.dataBytes > kLargeDataBytes;
  } catch (const std::bad_alloc&) {
    doc.samples = SampleStore();
    doc.overflow = SampleStore();
    doc.samples.dimension(0);
    doc.lastWord = 0;
    doc.audioBytes = 0;
    doc.dataBytes = 0;
    doc.largeFile = false;
    services.prompts.message(kNoMemory, platform::Buttons::Ok, platform::Icon::Critical);
    return CreateResult::OutOfMemory;
  }

  state.texts.channels = "Stereo";
  state.texts.bitRate = "16 BITS";
  state.texts.convBits = "Convert 16 bit to 8 bit";
  state.texts.convChannel = "Convert stereo to mono";
  state.texts.sampRate = std::to_string(doc.sampleRate);
  state.texts.duration = settings.duration;
  doc.sourceFile = "Untitled.wav";
  doc.docName = "untitled.wav";
  doc.fileKind = "wav";
  state.texts.caption = nameCaption(doc.docName);
  doc.modified = true;
  return CreateResult::Created;
}

}  // namespace kelvora::generator
