#include "generator/create.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "core/document.h"
#include "core/numeric.h"
#include "document/command_frame.h"
#include "fileio/commands.h"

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
      for (std::int64_t i = ch.start; i <= s.last; i += 2)
        w[i] = round16(peak * std::sin(kPi * ch.freq * static_cast<double>(i) / R));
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
      for (std::int64_t k = ch.start, j = 0; k <= s.lastWord - 2; k += 2, ++j) {
        auto m = static_cast<float>(modulator.sine());
        m = static_cast<float>(s.depth / 100 * m);
        m = static_cast<float>(m + 1.0);
        m = static_cast<float>(ch.amplitude * static_cast<double>(m));
        m = static_cast<float>(m * 200.0);
        const double c =
            sweeping ? carrier.sine() : std::sin(kPi * ch.freq * static_cast<double>(k) / R);
        w[k] = static_cast<std::int16_t>(std::clamp(roundHalfEven(m * c), -32767.0, 32767.0));
        carrier.advance(freqAt(j), R);
        modulator.advance(freq2At(j), R);
      }
    } else if (modulation == "psk") {
      Phase carrier = phaseAtStart(ch.freq);
      Phase key = phaseAtStart(ch.freq2);
      for (std::int64_t k = ch.start, j = 0; k <= s.lastWord - 2; k += 2, ++j) {
        const double x = static_cast<double>(k);
        const double c = sweeping ? carrier.sine() : std::sin(kPi * ch.freq * x / R);
        const double keyed = sweeping ? key.sine() : std::sin(kPi * ch.freq2 * x / R);
        const std::int16_t v = round16(peak * c);
        w[k] = static_cast<std::int16_t>(keyed < 0 ? -v : v);
        if (sweeping) {
          carrier.advance(freqAt(j), R);
          key.advance(freq2At(j), R);
        }
      }
    }
  } else if (function == "square") {
    const auto high = static_cast<std::int16_t>(ch.amplitude * 300);
    Phase carrier = phaseAtStart(ch.freq);
    for (std::int64_t i = ch.start, j = 0; i <= s.last; i += 2, ++j) {
      double v = 0;
      if (sweeping) {
        v = carrier.sine();
        carrier.advance(freqAt(j), R);
      } else {
        v = std::sin(kPi * ch.freq * static_cast<double>(i) / R);
      }
      w[i] = static_cast<std::int16_t>(v > 0 ? high : -high);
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

    // A large document's second sound buffer plays from the overflow store. It holds every
    // word of audio from kOverflowStart on, the last one included.
    doc.largeFile = doc.dataBytes > kLargeDataBytes;
    if (doc.largeFile) {
      doc.overflow.dimension(doc.dataBytes / 2 - kOverflowStart);
      const std::int64_t end =
          std::min<std::int64_t>(doc.audioBytes / 2, kOverflowStart + doc.overflow.upper() + 1);
      std::copy(doc.samples.data() + kOverflowStart, doc.samples.data() + end, doc.overflow.data());
    }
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
